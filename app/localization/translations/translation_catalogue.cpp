#include "translation_catalogue.h"

#include "app/localization/translations/language_tables.h"

namespace tarvex {

TranslationCatalogue TranslationCatalogue::builtIn() {
    using namespace translations;
    // In enumeration order, like kAllAppLanguages.
    return TranslationCatalogue({
        russianTable(),    englishTable(),    germanTable(),  frenchTable(),   spanishTable(),
        italianTable(),    portugueseTable(), dutchTable(),   polishTable(),   swedishTable(),
        danishTable(),     finnishTable(),    czechTable(),   romanianTable(), hungarianTable(),
        ukrainianTable(),  norwegianTable(),  thaiTable(),    japaneseTable(), koreanTable(),
        chineseTable(),    arabicTable(),     turkishTable(), hindiTable(),    vietnameseTable(),
        indonesianTable(),
    });
}

std::optional<QStringView> TranslationCatalogue::lookupExtra(AppLanguage language,
                                                             QStringView key) const {
    if (language == AppLanguage::ru || language == AppLanguage::en) return std::nullopt;
    return lookup(language, key);
}

}  // namespace tarvex
