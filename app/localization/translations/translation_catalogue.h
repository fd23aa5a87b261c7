#pragma once

#include "app/localization/app_language.h"
#include "app/localization/translations/translation_table.h"

#include <QStringView>

#include <array>
#include <optional>

namespace tarvex {

// The texts of the user interface for every UI language, by key. The built-in
// catalogue is constant data compiled into the program; tests may supply
// their own tables.
class TranslationCatalogue {
public:
    // Indexed by appLanguageIndex.
    using Tables = std::array<TranslationTable, kAppLanguageCount>;

    explicit TranslationCatalogue(Tables tables) : tables_(tables) {}

    static TranslationCatalogue builtIn();

    TranslationTable table(AppLanguage language) const {
        return tables_[appLanguageIndex(language)];
    }

    // The key's text in that language's own table, without any fallback.
    std::optional<QStringView> lookup(AppLanguage language, QStringView key) const {
        return findTranslation(table(language), key);
    }

    // The same, for the partial tables only: always nothing for ru and en.
    std::optional<QStringView> lookupExtra(AppLanguage language, QStringView key) const;

private:
    Tables tables_;
};

}  // namespace tarvex
