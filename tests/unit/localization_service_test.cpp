#include "app/localization/localization_service.h"
#include "app/platform/preferences/preferences_store.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <stdexcept>

// Failure messages show the text, not its bytes.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tarvex {
inline void PrintTo(AppLanguage language, std::ostream* os) {
    *os << AppLanguageX::code(language).toStdString();
}
}  // namespace tarvex

using namespace tarvex;
using tarvex::test::await;

namespace {

const QString kKey = QStringLiteral("tarvex.appLanguage");

struct LocalizationFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> prefs =
        std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    QString systemLocale = QStringLiteral("en_US");

    std::unique_ptr<LocalizationService> makeService(
        TranslationCatalogue catalogue = TranslationCatalogue::builtIn()) {
        return std::make_unique<LocalizationService>(
            prefs, [this] { return systemLocale; }, catalogue);
    }
};

// --- Loading -------------------------------------------------------------

struct LoadCase {
    const char* name;
    std::optional<QString> stored;
    QString systemLocale;
    AppLanguage expected;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadTest : public LocalizationFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, StartsInTheStoredOrSystemLanguage) {
    const LoadCase& c = GetParam();
    if (c.stored) {
        ASSERT_TRUE(prefs->setString(kKey, *c.stored));
    }
    systemLocale = c.systemLocale;
    auto service = makeService();
    QSignalSpy changed(service.get(), &LocalizationService::changed);

    await(service->ensureLoaded());

    EXPECT_TRUE(service->isLoaded());
    EXPECT_EQ(service->language(), c.expected);
    EXPECT_EQ(changed.count(), 1) << "loading notifies once, changed or not";
    EXPECT_EQ(prefs->getString(kKey), c.stored) << "loading stores nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadTest,
    ::testing::Values(
        LoadCase{"StoredWinsOverSystem", QStringLiteral("de"), QStringLiteral("fr_FR"),
                 AppLanguage::de},
        LoadCase{"StoredIsParsedLikeAnyCode", QStringLiteral(" PT-br "), QStringLiteral("fr_FR"),
                 AppLanguage::pt},
        LoadCase{"UnknownStoredIsRussianNotSystem", QStringLiteral("xx"), QStringLiteral("fr_FR"),
                 AppLanguage::ru},
        LoadCase{"BlankStoredIsRussian", QString(), QStringLiteral("fr_FR"), AppLanguage::ru},
        LoadCase{"SystemIndonesianWithOldCode", std::nullopt, QStringLiteral("in_ID"),
                 AppLanguage::id},
        LoadCase{"SystemIndonesianOldCodeBcp47", std::nullopt, QStringLiteral("in-ID"),
                 AppLanguage::id},
        LoadCase{"SystemMoldavianIsRomanian", std::nullopt, QStringLiteral("mo"), AppLanguage::ro},
        LoadCase{"SystemHebrewOldCode", std::nullopt, QStringLiteral("iw_IL"), AppLanguage::ru},
        LoadCase{"SystemHebrew", std::nullopt, QStringLiteral("he-IL"), AppLanguage::ru},
        LoadCase{"SystemEnglish", std::nullopt, QStringLiteral("en-US"), AppLanguage::en},
        LoadCase{"SystemPosixName", std::nullopt, QStringLiteral("de_DE.UTF-8"), AppLanguage::de},
        LoadCase{"SystemWithScript", std::nullopt, QStringLiteral("zh-Hans-CN"), AppLanguage::zh},
        LoadCase{"SystemPosixDefault", std::nullopt, QStringLiteral("C"), AppLanguage::ru},
        LoadCase{"SystemUnknown", std::nullopt, QString(), AppLanguage::ru}),
    [](const auto& p) { return std::string(p.param.name); });

struct CanonicalCase {
    const char* name;
    QString locale;
    QString expected;
};

void PrintTo(const CanonicalCase& c, std::ostream* os) {
    *os << c.name;
}

class CanonicalCodeTest : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalCodeTest, ReplacesDeprecatedCodes) {
    EXPECT_EQ(LocalizationService::canonicalLanguageCode(GetParam().locale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CanonicalCodeTest,
                         ::testing::Values(CanonicalCase{"Indonesian", "in_ID", "id"},
                                           CanonicalCase{"HebrewUpperCase", "IW-IL", "he"},
                                           CanonicalCase{"Yiddish", "ji", "yi"},
                                           CanonicalCase{"Javanese", "jw_ID", "jv"},
                                           CanonicalCase{"Moldavian", "mo-MD", "ro"},
                                           CanonicalCase{"CurrentCodeKept", "id-ID", "id"},
                                           CanonicalCase{"Modifier", "sr@latin", "sr"},
                                           CanonicalCase{"Encoding", " en_GB.UTF-8 ", "en"},
                                           CanonicalCase{"Empty", "", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LocalizationFixture, OnlyTheFirstLoadReadsTheStore) {
    ASSERT_TRUE(prefs->setString(kKey, "de"));
    auto service = makeService();
    await(service->ensureLoaded());
    ASSERT_EQ(service->language(), AppLanguage::de);

    // Another window stores a new choice; this one learns of it by call, not by reloading.
    ASSERT_TRUE(prefs->setString(kKey, "fr"));
    QSignalSpy changed(service.get(), &LocalizationService::changed);
    await(service->ensureLoaded());
    EXPECT_EQ(service->language(), AppLanguage::de);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(LocalizationFixture, ACallMadeWhileTheFirstIsReadingReturnsAtOnce) {
    LocalizationService* service = nullptr;
    std::optional<bool> innerReady;
    LocalizationService real(prefs, [&] {
        // Reached during the first call's read.
        auto inner = service->ensureLoaded();
        innerReady = inner.isReady();
        return QStringLiteral("de_DE");
    });
    service = &real;
    QSignalSpy changed(&real, &LocalizationService::changed);

    await(real.ensureLoaded());

    ASSERT_TRUE(innerReady.has_value()) << "the system locale was consulted";
    EXPECT_TRUE(*innerReady);
    EXPECT_EQ(real.language(), AppLanguage::de);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LocalizationFixture, UnreadableChoiceGivesRussian) {
    systemLocale = QStringLiteral("de_DE");
    LocalizationService withoutStore(nullptr, [this] { return systemLocale; });
    LocalizationService failingSystem(
        prefs, []() -> QString { throw std::runtime_error("no locale service"); });
    for (LocalizationService* service : {&withoutStore, &failingSystem}) {
        QSignalSpy changed(service, &LocalizationService::changed);
        await(service->ensureLoaded());
        EXPECT_EQ(service->language(), AppLanguage::ru);
        EXPECT_TRUE(service->isLoaded());
        EXPECT_EQ(changed.count(), 1);
    }
}

// --- Changing the language -------------------------------------------------

TEST_F(LocalizationFixture, SetLanguageNotifiesBeforeItStores) {
    auto service = makeService();
    await(service->ensureLoaded());
    ASSERT_EQ(service->language(), AppLanguage::en);

    std::optional<AppLanguage> seenLanguage;
    std::optional<QString> storedWhenNotified = QStringLiteral("<not notified>");
    QObject::connect(service.get(), &LocalizationService::changed, [&] {
        seenLanguage = service->language();
        storedWhenNotified = prefs->getString(kKey);
    });

    await(service->setLanguage(AppLanguage::de));

    EXPECT_EQ(seenLanguage, AppLanguage::de) << "listeners see the new language";
    EXPECT_EQ(storedWhenNotified, std::nullopt) << "notified before the write";
    EXPECT_EQ(prefs->getString(kKey), QStringLiteral("de"));
    EXPECT_EQ(service->t("overlay.close"), QStringLiteral("Schließen"));

    // The choice is what the next window starts with, whatever its system says.
    systemLocale = QStringLiteral("ja_JP");
    auto next = makeService();
    await(next->ensureLoaded());
    EXPECT_EQ(next->language(), AppLanguage::de);
}

TEST_F(LocalizationFixture, SetLanguageWithTheCurrentLanguageNeitherNotifiesNorWrites) {
    {
        // Before loading the current language is ru.
        auto fresh = makeService();
        QSignalSpy changed(fresh.get(), &LocalizationService::changed);
        await(fresh->setLanguage(AppLanguage::ru));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FALSE(prefs->contains(kKey));
    }

    ASSERT_TRUE(prefs->setString(kKey, "de"));
    auto service = makeService();
    await(service->ensureLoaded());
    // Another window has stored a newer choice since.
    ASSERT_TRUE(prefs->setString(kKey, "fr"));
    QSignalSpy changed(service.get(), &LocalizationService::changed);

    await(service->setLanguage(AppLanguage::de));

    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(prefs->getString(kKey), QStringLiteral("fr")) << "nothing was written";
}

TEST_F(LocalizationFixture, FailedWriteStillSwitchesTheLanguage) {
    // A path below a regular file can never be written, not even by root.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prefs = std::make_shared<PreferencesStore>(dir.filePath("blocker/tarvex.ini"));
    ASSERT_FALSE(prefs->setString(QStringLiteral("probe"), QStringLiteral("x")));

    auto service = makeService();
    await(service->ensureLoaded());
    QSignalSpy changed(service.get(), &LocalizationService::changed);

    EXPECT_NO_THROW(await(service->setLanguage(AppLanguage::uk)));

    EXPECT_EQ(service->language(), AppLanguage::uk);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(service->t("overlay.close"), QStringLiteral("Закрити"));
}

// --- Lookup order ----------------------------------------------------------

// Each key says which tables hold it.
constexpr TranslationEntry kFixtureRu[] = {
    {"all", u"ru:all"}, {"ruEn", u"ru:ruEn"}, {"ruOnly", u"ru:ruOnly"}, {"ruDe", u"ru:ruDe"}};
constexpr TranslationEntry kFixtureEn[] = {
    {"all", u"en:all"}, {"ruEn", u"en:ruEn"}, {"enOnly", u"en:enOnly"}};
constexpr TranslationEntry kFixtureDe[] = {
    {"all", u"de:all"}, {"deOnly", u"de:deOnly"}, {"ruDe", u"de:ruDe"}};

TranslationCatalogue fixtureCatalogue() {
    TranslationCatalogue::Tables tables{};
    tables[appLanguageIndex(AppLanguage::ru)] = kFixtureRu;
    tables[appLanguageIndex(AppLanguage::en)] = kFixtureEn;
    tables[appLanguageIndex(AppLanguage::de)] = kFixtureDe;
    return TranslationCatalogue(tables);
}

struct LookupCase {
    AppLanguage language;
    const char* key;
    QString expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << AppLanguageX::code(c.language).toStdString() << " " << c.key;
}

class LookupOrderTest : public LocalizationFixture,
                        public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupOrderTest, FirstTableWithTheKeyWins) {
    const LookupCase& c = GetParam();
    auto service = makeService(fixtureCatalogue());
    await(service->setLanguage(c.language));
    EXPECT_EQ(service->t(c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LookupOrderTest,
                         ::testing::Values(
                             // Russian: Russian, English, the key.
                             LookupCase{AppLanguage::ru, "all", "ru:all"},
                             LookupCase{AppLanguage::ru, "enOnly", "en:enOnly"},
                             LookupCase{AppLanguage::ru, "deOnly", "deOnly"},
                             LookupCase{AppLanguage::ru, "missing", "missing"},
                             // English: English, Russian, the key.
                             LookupCase{AppLanguage::en, "ruEn", "en:ruEn"},
                             LookupCase{AppLanguage::en, "ruOnly", "ru:ruOnly"},
                             LookupCase{AppLanguage::en, "deOnly", "deOnly"},
                             // Others: their own table, English, Russian, the key.
                             LookupCase{AppLanguage::de, "all", "de:all"},
                             LookupCase{AppLanguage::de, "ruDe", "de:ruDe"},
                             LookupCase{AppLanguage::de, "ruEn", "en:ruEn"},
                             LookupCase{AppLanguage::de, "ruOnly", "ru:ruOnly"},
                             LookupCase{AppLanguage::de, "missing", "missing"},
                             // A language with an empty table never borrows another partial table.
                             LookupCase{AppLanguage::fr, "deOnly", "deOnly"},
                             LookupCase{AppLanguage::fr, "all", "en:all"}),
                         [](const auto& p) {
                             return AppLanguageX::code(p.param.language).toStdString() + "_" +
                                    p.param.key;
                         });

TEST_F(LocalizationFixture, EmptyKeyIsShownAsItself) {
    auto service = makeService();
    EXPECT_EQ(service->t(QString()), QString());
}

// --- Placeholders ----------------------------------------------------------

struct FormatCase {
    const char* name;
    AppLanguage language;
    QString key;
    QVariantList params;
    QString expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatTest : public LocalizationFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, FillsPlaceholdersInTurn) {
    const FormatCase& c = GetParam();
    auto service = makeService();
    await(service->setLanguage(c.language));
    EXPECT_EQ(service->tf(c.key, c.params), c.expected);
}

// Keys missing from every table stand for themselves, so they serve as ad-hoc templates.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatTest,
    ::testing::Values(
        FormatCase{"CharactersInEnglish",
                   AppLanguage::en,
                   "promptSources.characters",
                   {1234},
                   "1234 chars"},
        FormatCase{"CharactersInRussian",
                   AppLanguage::ru,
                   "promptSources.characters",
                   {1234},
                   QString::fromUtf8("1234 символов")},
        FormatCase{"ErrorDetailsFromEnglishInGerman",
                   AppLanguage::de,
                   "common.errorWithDetails",
                   {QStringLiteral("disk full")},
                   "Error: disk full"},
        FormatCase{"ModeLabel",
                   AppLanguage::en,
                   "voice.mode.label",
                   {QStringLiteral("Dictation")},
                   "Mode: Dictation"},
        FormatCase{"EveryOccurrence", AppLanguage::en, "{0}+{0}={1}", {2, 4}, "2+2=4"},
        FormatCase{"Fraction", AppLanguage::en, "x={0}", {1.5}, "x=1.5"},
        FormatCase{"InsertedPlaceholderIsReplacedLater",
                   AppLanguage::en,
                   "{0}|{1}",
                   {QStringLiteral("{1}"), QStringLiteral("b")},
                   "b|b"},
        FormatCase{"EarlierPlaceholderIsNotRevisited",
                   AppLanguage::en,
                   "{0}|{1}",
                   {QStringLiteral("a"), QStringLiteral("{0}")},
                   "a|{0}"},
        FormatCase{"PlaceholderWithoutValueStays",
                   AppLanguage::en,
                   "{0} of {1}",
                   {QStringLiteral("one")},
                   "one of {1}"},
        FormatCase{"NoValues", AppLanguage::en, "common.errorWithDetails", {}, "Error: {0}"},
        FormatCase{"TwoDigitIndex",
                   AppLanguage::en,
                   "{1}/{10}",
                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                   "1/10"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
