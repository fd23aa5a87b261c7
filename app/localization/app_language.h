#pragma once

#include <QString>

#include <array>
#include <cstddef>

namespace tarvex {

// The UI languages, in the order the language menu lists them. Each value's
// name is its two-letter code.
enum class AppLanguage {
    ru,
    en,
    de,
    fr,
    es,
    it,
    pt,
    nl,
    pl,
    sv,
    da,
    fi,
    cs,
    ro,
    hu,
    uk,
    no,
    th,
    ja,
    ko,
    zh,
    ar,
    tr,
    hi,
    vi,
    id,
};

inline constexpr std::size_t kAppLanguageCount = 26;

inline constexpr std::array<AppLanguage, kAppLanguageCount> kAllAppLanguages = {
    AppLanguage::ru, AppLanguage::en, AppLanguage::de, AppLanguage::fr, AppLanguage::es,
    AppLanguage::it, AppLanguage::pt, AppLanguage::nl, AppLanguage::pl, AppLanguage::sv,
    AppLanguage::da, AppLanguage::fi, AppLanguage::cs, AppLanguage::ro, AppLanguage::hu,
    AppLanguage::uk, AppLanguage::no, AppLanguage::th, AppLanguage::ja, AppLanguage::ko,
    AppLanguage::zh, AppLanguage::ar, AppLanguage::tr, AppLanguage::hi, AppLanguage::vi,
    AppLanguage::id,
};

constexpr std::size_t appLanguageIndex(AppLanguage language) {
    return static_cast<std::size_t>(language);
}

// What the language menu and the recognition-language labels show of a language.
struct AppLanguageX {
    // Trimmed and lower-cased, then matched as a whole code, else by the part
    // before the first "-" and then before the first "_"; anything else is ru.
    static AppLanguage fromRaw(const QString& raw);

    // "ru", "en", ...: what the preferences and inter-window calls carry.
    static QString code(AppLanguage language);
    // "RU", "EN", ...
    static QString shortLabel(AppLanguage language);
    // The flag emoji of the language's country (GB for English, SA for Arabic).
    static QString flag(AppLanguage language);
    // The language's name in itself: "Deutsch", "日本語", ...
    static QString nativeName(AppLanguage language);
};

}  // namespace tarvex
