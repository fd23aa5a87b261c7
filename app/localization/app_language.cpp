#include "app_language.h"

#include <string_view>

namespace tarvex {

namespace {

struct LanguageInfo {
    AppLanguage language;
    std::string_view code;
    // ISO 3166 country whose flag stands for the language.
    std::string_view country;
    std::u16string_view nativeName;
};

constexpr std::array<LanguageInfo, kAppLanguageCount> kLanguages = {{
    {AppLanguage::ru, "ru", "RU", u"Русский"},    {AppLanguage::en, "en", "GB", u"English"},
    {AppLanguage::de, "de", "DE", u"Deutsch"},    {AppLanguage::fr, "fr", "FR", u"Français"},
    {AppLanguage::es, "es", "ES", u"Español"},    {AppLanguage::it, "it", "IT", u"Italiano"},
    {AppLanguage::pt, "pt", "PT", u"Português"},  {AppLanguage::nl, "nl", "NL", u"Nederlands"},
    {AppLanguage::pl, "pl", "PL", u"Polski"},     {AppLanguage::sv, "sv", "SE", u"Svenska"},
    {AppLanguage::da, "da", "DK", u"Dansk"},      {AppLanguage::fi, "fi", "FI", u"Suomi"},
    {AppLanguage::cs, "cs", "CZ", u"Čeština"},    {AppLanguage::ro, "ro", "RO", u"Română"},
    {AppLanguage::hu, "hu", "HU", u"Magyar"},     {AppLanguage::uk, "uk", "UA", u"Українська"},
    {AppLanguage::no, "no", "NO", u"Norsk"},      {AppLanguage::th, "th", "TH", u"ภาษาไทย"},
    {AppLanguage::ja, "ja", "JP", u"日本語"},     {AppLanguage::ko, "ko", "KR", u"한국어"},
    {AppLanguage::zh, "zh", "CN", u"中文"},       {AppLanguage::ar, "ar", "SA", u"العربية"},
    {AppLanguage::tr, "tr", "TR", u"Türkçe"},     {AppLanguage::hi, "hi", "IN", u"हिन्दी"},
    {AppLanguage::vi, "vi", "VN", u"Tiếng Việt"}, {AppLanguage::id, "id", "ID", u"Indonesia"},
}};

constexpr bool rowsFollowTheEnumeration() {
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        if (appLanguageIndex(kLanguages[i].language) != i) return false;
    }
    return true;
}
static_assert(rowsFollowTheEnumeration(), "the rows are indexed by the enumeration value");

const LanguageInfo& info(AppLanguage language) {
    return kLanguages[appLanguageIndex(language)];
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

const LanguageInfo* byCode(const QString& code) {
    for (const LanguageInfo& row : kLanguages) {
        if (code == QLatin1String(row.code.data(), static_cast<qsizetype>(row.code.size())))
            return &row;
    }
    return nullptr;
}

}  // namespace

AppLanguage AppLanguageX::fromRaw(const QString& raw) {
    const QString normalized = raw.trimmed().toLower();
    if (const LanguageInfo* row = byCode(normalized)) return row->language;
    const QString primary =
        normalized.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (const LanguageInfo* row = byCode(primary)) return row->language;
    return AppLanguage::ru;
}

QString AppLanguageX::code(AppLanguage language) {
    return latin1(info(language).code);
}

QString AppLanguageX::shortLabel(AppLanguage language) {
    return code(language).toUpper();
}

QString AppLanguageX::flag(AppLanguage language) {
    // A flag emoji is the country code spelled in regional-indicator symbols.
    constexpr char32_t kRegionalIndicatorA = 0x1F1E6;
    const std::string_view country = info(language).country;
    const char32_t symbols[2] = {kRegionalIndicatorA + char32_t(country[0] - 'A'),
                                 kRegionalIndicatorA + char32_t(country[1] - 'A')};
    return QString::fromUcs4(symbols, 2);
}

QString AppLanguageX::nativeName(AppLanguage language) {
    const std::u16string_view name = info(language).nativeName;
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace tarvex
