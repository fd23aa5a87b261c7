#include "app/localization/app_language.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <ostream>

// Failure messages show the text, not its bytes.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace tarvex;
using namespace Qt::StringLiterals;

namespace {

struct FromRawCase {
    const char* name;
    QString raw;
    AppLanguage expected;
};

void PrintTo(const FromRawCase& c, std::ostream* os) {
    *os << c.name;
}

class FromRawTest : public ::testing::TestWithParam<FromRawCase> {};

TEST_P(FromRawTest, ParsesTheCode) {
    EXPECT_EQ(AppLanguageX::fromRaw(GetParam().raw), GetParam().expected)
        << GetParam().raw.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FromRawTest,
    ::testing::Values(
        FromRawCase{"BlanksAndUpperCase", QStringLiteral(" EN "), AppLanguage::en},
        FromRawCase{"TabsAndNewline", QStringLiteral("\tfr\n"), AppLanguage::fr},
        FromRawCase{"RegionAfterDash", QStringLiteral("pt-BR"), AppLanguage::pt},
        FromRawCase{"ScriptAndRegionAfterUnderscore", QStringLiteral("zh_Hans_CN"),
                    AppLanguage::zh},
        FromRawCase{"DashBeforeUnderscore", QStringLiteral("zh-Hant_TW"), AppLanguage::zh},
        FromRawCase{"PosixLocaleName", QStringLiteral("uk_UA.UTF-8"), AppLanguage::uk},
        FromRawCase{"LastOfTheList", QStringLiteral("id"), AppLanguage::id},
        FromRawCase{"NorwegianCode", QStringLiteral("NO"), AppLanguage::no},
        FromRawCase{"HebrewIsNotOffered", QStringLiteral("he"), AppLanguage::ru},
        FromRawCase{"Empty", QString(), AppLanguage::ru},
        FromRawCase{"OnlyBlanks", QStringLiteral("   "), AppLanguage::ru},
        FromRawCase{"UnknownCode", QStringLiteral("xx"), AppLanguage::ru},
        FromRawCase{"LeadingDash", QStringLiteral("-en"), AppLanguage::ru},
        FromRawCase{"NoSeparator", QStringLiteral("ptBR"), AppLanguage::ru},
        FromRawCase{"LanguageName", QStringLiteral("english"), AppLanguage::ru},
        FromRawCase{"BlankInsideTheCode", QStringLiteral("e n"), AppLanguage::ru}),
    [](const auto& p) { return std::string(p.param.name); });

// Every row of the language menu, as the user sees it.
struct LanguageRow {
    AppLanguage language;
    QString code;
    QString flag;
    QString nativeName;
};

void PrintTo(const LanguageRow& row, std::ostream* os) {
    *os << row.code.toStdString();
}

class LanguageRowTest : public ::testing::TestWithParam<LanguageRow> {};

TEST_P(LanguageRowTest, ShowsCodeLabelFlagAndNativeName) {
    const LanguageRow& row = GetParam();
    EXPECT_EQ(AppLanguageX::code(row.language), row.code);
    EXPECT_EQ(AppLanguageX::shortLabel(row.language), row.code.toUpper());
    EXPECT_EQ(AppLanguageX::flag(row.language), row.flag);
    EXPECT_EQ(AppLanguageX::nativeName(row.language), row.nativeName);
    EXPECT_EQ(AppLanguageX::fromRaw(row.code), row.language) << "the code parses back";
}

INSTANTIATE_TEST_SUITE_P(
    Menu, LanguageRowTest,
    ::testing::Values(LanguageRow{AppLanguage::ru, "ru", u"🇷🇺"_s, u"Русский"_s},
                      LanguageRow{AppLanguage::en, "en", u"🇬🇧"_s, u"English"_s},
                      LanguageRow{AppLanguage::de, "de", u"🇩🇪"_s, u"Deutsch"_s},
                      LanguageRow{AppLanguage::fr, "fr", u"🇫🇷"_s, u"Français"_s},
                      LanguageRow{AppLanguage::es, "es", u"🇪🇸"_s, u"Español"_s},
                      LanguageRow{AppLanguage::it, "it", u"🇮🇹"_s, u"Italiano"_s},
                      LanguageRow{AppLanguage::pt, "pt", u"🇵🇹"_s, u"Português"_s},
                      LanguageRow{AppLanguage::nl, "nl", u"🇳🇱"_s, u"Nederlands"_s},
                      LanguageRow{AppLanguage::pl, "pl", u"🇵🇱"_s, u"Polski"_s},
                      LanguageRow{AppLanguage::sv, "sv", u"🇸🇪"_s, u"Svenska"_s},
                      LanguageRow{AppLanguage::da, "da", u"🇩🇰"_s, u"Dansk"_s},
                      LanguageRow{AppLanguage::fi, "fi", u"🇫🇮"_s, u"Suomi"_s},
                      LanguageRow{AppLanguage::cs, "cs", u"🇨🇿"_s, u"Čeština"_s},
                      LanguageRow{AppLanguage::ro, "ro", u"🇷🇴"_s, u"Română"_s},
                      LanguageRow{AppLanguage::hu, "hu", u"🇭🇺"_s, u"Magyar"_s},
                      LanguageRow{AppLanguage::uk, "uk", u"🇺🇦"_s, u"Українська"_s},
                      LanguageRow{AppLanguage::no, "no", u"🇳🇴"_s, u"Norsk"_s},
                      LanguageRow{AppLanguage::th, "th", u"🇹🇭"_s, u"ภาษาไทย"_s},
                      LanguageRow{AppLanguage::ja, "ja", u"🇯🇵"_s, u"日本語"_s},
                      LanguageRow{AppLanguage::ko, "ko", u"🇰🇷"_s, u"한국어"_s},
                      LanguageRow{AppLanguage::zh, "zh", u"🇨🇳"_s, u"中文"_s},
                      LanguageRow{AppLanguage::ar, "ar", u"🇸🇦"_s, u"العربية"_s},
                      LanguageRow{AppLanguage::tr, "tr", u"🇹🇷"_s, u"Türkçe"_s},
                      LanguageRow{AppLanguage::hi, "hi", u"🇮🇳"_s, u"हिन्दी"_s},
                      LanguageRow{AppLanguage::vi, "vi", u"🇻🇳"_s, u"Tiếng Việt"_s},
                      LanguageRow{AppLanguage::id, "id", u"🇮🇩"_s, u"Indonesia"_s}),
    [](const auto& p) { return AppLanguageX::code(p.param.language).toStdString(); });

TEST(AppLanguageOrder, MenuListsEveryLanguageOnceInIndexOrder) {
    QSet<QString> codes;
    for (std::size_t i = 0; i < kAllAppLanguages.size(); ++i) {
        EXPECT_EQ(appLanguageIndex(kAllAppLanguages[i]), i);
        codes.insert(AppLanguageX::code(kAllAppLanguages[i]));
    }
    EXPECT_EQ(codes.size(), qsizetype(kAllAppLanguages.size())) << "codes are distinct";
}

}  // namespace
