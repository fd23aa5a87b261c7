#include "app/localization/translations/translation_catalogue.h"
#include "app/localization/localization_service.h"
#include "app/windowing/window_kind.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <ostream>

// Failure messages show the text, not its bytes.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace tarvex;
using tarvex::test::await;

namespace {

// Every key of the user interface; the Russian and English tables hold exactly these.
const QStringList kAllKeys = {
    "app.title",
    "common.save",
    "common.saved",
    "common.reset",
    "common.resetDone",
    "common.cancel",
    "common.errorWithDetails",
    "overlay.account",
    "overlay.close",
    "overlay.settings",
    "overlay.account.signInHint",
    "overlay.signIn",
    "overlay.prompt",
    "overlay.prompt.sources",
    "overlay.prompt.collapse",
    "overlay.prompt.open",
    "overlay.prompt.hint",
    "overlay.primary.startInterview",
    "overlay.primary.stop",
    "overlay.primary.startDictation",
    "overlay.primary.stopDictation",
    "overlay.status.messageTitle",
    "overlay.copy",
    "overlay.speaker.interviewer",
    "overlay.speaker.you",
    "overlay.additional.placeholder",
    "overlay.screenshot.open",
    "overlay.screenshot.note",
    "overlay.answer.get",
    "overlay.history",
    "overlay.dictation",
    "window.settings",
    "window.history",
    "window.answer",
    "window.voiceSettings",
    "window.ttsSettings",
    "window.hotkeys",
    "window.profile",
    "window.promptSources",
    "answer.title",
    "answer.generating",
    "answer.by.offline",
    "answer.size.smaller",
    "answer.size.larger",
    "answer.paste",
    "answer.copy",
    "tts.enable",
    "tts.gender",
    "tts.gender.male",
    "tts.gender.female",
    "tts.voice.male",
    "tts.voice.female",
    "tts.voice.filter",
    "tts.rate",
    "tts.volume",
    "history.mode.dictation",
    "history.mode.transcript",
    "history.past.title",
    "history.past.empty",
    "history.past.off",
    "history.past.damaged",
    "history.past.noQuestion",
    "history.past.open",
    "history.past.copy",
    "history.past.export",
    "history.past.delete",
    "history.past.exportTitle",
    "history.past.exported",
    "history.past.exportFailed",
    "history.past.copied",
    "history.past.pick",
    "conversation.title",
    "conversation.duration",
    "conversation.transcript",
    "conversation.answers",
    "conversation.interviewer",
    "conversation.candidate",
    "conversation.question",
    "conversation.answer",
    "settings.conversations",
    "settings.conversations.deleteAll",
    "profile.status",
    "profile.signedIn",
    "profile.notSignedIn",
    "profile.signOut",
    "profile.signIn",
    "profile.help.windows",
    "profile.ready",
    "settings.account.signedIn",
    "settings.account.notSignedIn",
    "settings.systemAudio",
    "settings.active",
    "settings.idle",
    "settings.on",
    "settings.off",
    "settings.mode",
    "settings.mode.interview",
    "settings.mode.dictation",
    "settings.language",
    "settings.language.auto",
    "settings.model",
    "settings.stt",
    "settings.permissions.title",
    "settings.permissions.microphone",
    "settings.permissions.screenRecording",
    "settings.permissions.accessibility",
    "audioDiagnostics.title",
    "audioDiagnostics.mic",
    "audioDiagnostics.system",
    "promptSources.note",
    "promptSources.resume.title",
    "promptSources.job.title",
    "promptSources.characters",
    "promptSources.notAttached",
    "promptSources.choosePdf",
    "promptSources.clear",
    "promptSources.urlHint",
    "promptSources.analyze",
    "promptSources.analyzing",
    "voice.mode.label",
    "voice.mode.dictation",
    "voice.mode.interview",
    "voice.note.appliesToMode",
    "voice.presets",
    "voice.preset.fast",
    "voice.preset.balanced",
    "voice.preset.accurate",
    "voice.section.segmentation",
    "voice.segmentation.minFlushBytes",
    "voice.segmentation.maxFlushBytes",
    "voice.segmentation.overlapBytes",
    "voice.segmentation.silenceThreshold",
    "voice.segmentation.silenceFlushChunks",
    "voice.segmentation.flushIntervalMs",
    "voice.section.audioCapture",
    "voice.audio.chunkDurationSeconds",
    "voice.audio.systemAgc.title",
    "voice.audio.systemAgc.subtitle",
    "hotkeys.title",
    "hotkeys.hint",
    "hotkeys.recording.pressKeys",
    "hotkeys.recording.record",
    "hotkeys.action.toggleOverlay",
    "hotkeys.action.smartCapture",
    "hotkeys.action.getAnswer",
    "hotkeys.action.dictationToggle",
    "hotkeys.error.duplicate",
    "hotkeys.error.needModifier",
    "hotkeys.error.reserved",
};

// Present in every partial table.
const QStringList kCoreKeys = {
    "app.title",
    "common.save",
    "common.cancel",
    "overlay.close",
    "overlay.settings",
    "overlay.signIn",
    "overlay.primary.startInterview",
    "overlay.primary.stop",
    "overlay.primary.startDictation",
    "overlay.primary.stopDictation",
    "overlay.copy",
    "overlay.speaker.interviewer",
    "overlay.speaker.you",
    "overlay.answer.get",
    "window.settings",
    "window.history",
    "window.answer",
    "answer.title",
    "answer.generating",
    "answer.copy",
    "tts.enable",
    "profile.signOut",
    "profile.signIn",
    "settings.mode",
    "settings.mode.interview",
    "settings.mode.dictation",
    "settings.language",
    "hotkeys.title",
    "hotkeys.action.toggleOverlay",
};

const QStringList kExtendedKeys = {
    "common.saved",
    "common.reset",
    "overlay.account",
    "overlay.prompt",
    "overlay.prompt.sources",
    "overlay.prompt.collapse",
    "overlay.prompt.open",
    "overlay.additional.placeholder",
    "overlay.history",
    "overlay.dictation",
    "window.voiceSettings",
    "window.hotkeys",
    "window.profile",
    "answer.size.smaller",
    "answer.size.larger",
    "tts.rate",
    "tts.volume",
    "history.mode.dictation",
    "history.mode.transcript",
    "profile.signedIn",
    "profile.notSignedIn",
    "settings.model",
    "hotkeys.recording.record",
    "hotkeys.action.smartCapture",
    "hotkeys.action.getAnswer",
    "hotkeys.action.dictationToggle",
};

const QStringList kPlaceholderKeys = {"common.errorWithDetails", "promptSources.characters",
                                      "voice.mode.label"};

// Keys in table order; repeated keys stay repeated so a comparison shows them.
QStringList keysOf(TranslationTable table) {
    QStringList keys;
    for (const TranslationEntry& entry : table) {
        keys << QString::fromLatin1(entry.key.data(), qsizetype(entry.key.size()));
    }
    return keys;
}

QStringList sorted(QStringList keys) {
    keys.sort();
    return keys;
}

QString textOf(AppLanguage language, const QString& key) {
    const auto text = TranslationCatalogue::builtIn().lookup(language, key);
    return text ? text->toString() : QStringLiteral("<absent>");
}

// The placeholders a text carries, e.g. {"{0}"}.
QSet<QString> placeholdersOf(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
    QSet<QString> found;
    for (const auto& match : placeholder.globalMatch(text)) found.insert(match.captured());
    return found;
}

TEST(TranslationCatalogue, RussianAndEnglishHoldEveryKeyExactlyOnce) {
    ASSERT_EQ(kAllKeys.size(), 149);
    ASSERT_EQ(QSet<QString>(kAllKeys.begin(), kAllKeys.end()).size(), 149);
    const auto catalogue = TranslationCatalogue::builtIn();
    EXPECT_EQ(sorted(keysOf(catalogue.table(AppLanguage::ru))), sorted(kAllKeys));
    EXPECT_EQ(sorted(keysOf(catalogue.table(AppLanguage::en))), sorted(kAllKeys));
}

struct PartialCase {
    AppLanguage language;
    QStringList extraKeys;
};

void PrintTo(const PartialCase& c, std::ostream* os) {
    *os << AppLanguageX::code(c.language).toStdString();
}

class PartialTableTest : public ::testing::TestWithParam<PartialCase> {};

TEST_P(PartialTableTest, HoldsExactlyItsKeys) {
    const auto table = TranslationCatalogue::builtIn().table(GetParam().language);
    EXPECT_EQ(sorted(keysOf(table)), sorted(kCoreKeys + GetParam().extraKeys));
}

TEST_P(PartialTableTest, TranslatesTheKeysItHolds) {
    // A partial table repeating English for a whole table would be a copy, not a translation.
    const AppLanguage language = GetParam().language;
    int differing = 0;
    for (const QString& key : kCoreKeys) {
        if (textOf(language, key) != textOf(AppLanguage::en, key)) ++differing;
    }
    EXPECT_GE(differing, kCoreKeys.size() / 2);
}

const QStringList kItalianExtras = {"common.saved", "common.reset", "overlay.account"};
const QStringList kAccountOnly = {"overlay.account"};

INSTANTIATE_TEST_SUITE_P(
    Languages, PartialTableTest,
    ::testing::Values(
        PartialCase{AppLanguage::de, kExtendedKeys}, PartialCase{AppLanguage::fr, kExtendedKeys},
        PartialCase{AppLanguage::es, kExtendedKeys}, PartialCase{AppLanguage::uk, kExtendedKeys},
        PartialCase{AppLanguage::it, kItalianExtras}, PartialCase{AppLanguage::pt, kAccountOnly},
        PartialCase{AppLanguage::nl, kAccountOnly}, PartialCase{AppLanguage::pl, kAccountOnly},
        PartialCase{AppLanguage::sv, {}}, PartialCase{AppLanguage::da, {}},
        PartialCase{AppLanguage::fi, {}}, PartialCase{AppLanguage::cs, {}},
        PartialCase{AppLanguage::ro, {}}, PartialCase{AppLanguage::hu, {}},
        PartialCase{AppLanguage::no, {}}, PartialCase{AppLanguage::th, {}},
        PartialCase{AppLanguage::ja, {}}, PartialCase{AppLanguage::ko, {}},
        PartialCase{AppLanguage::zh, {}}, PartialCase{AppLanguage::ar, {}},
        PartialCase{AppLanguage::tr, {}}, PartialCase{AppLanguage::hi, {}},
        PartialCase{AppLanguage::vi, {}}, PartialCase{AppLanguage::id, {}}),
    [](const auto& p) { return AppLanguageX::code(p.param.language).toStdString(); });

TEST(TranslationCatalogue, EveryTextIsNonEmptyAndKeepsTheEnglishPlaceholders) {
    const auto catalogue = TranslationCatalogue::builtIn();
    for (const AppLanguage language : kAllAppLanguages) {
        const auto code = AppLanguageX::code(language).toStdString();
        for (const TranslationEntry& entry : catalogue.table(language)) {
            const QString key = QString::fromLatin1(entry.key.data(), qsizetype(entry.key.size()));
            const QString text = textOf(language, key);
            EXPECT_FALSE(text.trimmed().isEmpty()) << code << " " << key.toStdString();
            // A placeholder the translation drops (or invents) would never be filled right.
            EXPECT_EQ(placeholdersOf(text), placeholdersOf(textOf(AppLanguage::en, key)))
                << code << " " << key.toStdString() << ": " << text.toStdString();
        }
        for (const QString& key : kPlaceholderKeys) {
            if (catalogue.lookup(language, key)) {
                EXPECT_TRUE(textOf(language, key).contains(QStringLiteral("{0}")))
                    << code << " " << key.toStdString();
            }
        }
    }
}

TEST(TranslationCatalogue, ProductNameIsNeverTranslated) {
    for (const AppLanguage language : kAllAppLanguages) {
        EXPECT_EQ(textOf(language, "app.title"), QStringLiteral("Tarvex"))
            << AppLanguageX::code(language).toStdString();
    }
}

// Each language's own word for "Save": shows that every language is wired to its own table.
struct SaveCase {
    AppLanguage language;
    QString save;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << AppLanguageX::code(c.language).toStdString();
}

class TableWiringTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(TableWiringTest, LanguageReadsItsOwnTable) {
    EXPECT_EQ(textOf(GetParam().language, "common.save"), GetParam().save);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TableWiringTest,
    ::testing::Values(SaveCase{AppLanguage::ru, "Сохранить"}, SaveCase{AppLanguage::en, "Save"},
                      SaveCase{AppLanguage::de, "Speichern"},
                      SaveCase{AppLanguage::fr, "Enregistrer"},
                      SaveCase{AppLanguage::es, "Guardar"}, SaveCase{AppLanguage::it, "Salva"},
                      SaveCase{AppLanguage::pt, "Guardar"}, SaveCase{AppLanguage::nl, "Opslaan"},
                      SaveCase{AppLanguage::pl, "Zapisz"}, SaveCase{AppLanguage::sv, "Spara"},
                      SaveCase{AppLanguage::da, "Gem"}, SaveCase{AppLanguage::fi, "Tallenna"},
                      SaveCase{AppLanguage::cs, "Uložit"}, SaveCase{AppLanguage::ro, "Salvează"},
                      SaveCase{AppLanguage::hu, "Mentés"}, SaveCase{AppLanguage::uk, "Зберегти"},
                      SaveCase{AppLanguage::no, "Lagre"}, SaveCase{AppLanguage::th, "บันทึก"},
                      SaveCase{AppLanguage::ja, "保存"}, SaveCase{AppLanguage::ko, "저장"},
                      SaveCase{AppLanguage::zh, "保存"}, SaveCase{AppLanguage::ar, "حفظ"},
                      SaveCase{AppLanguage::tr, "Kaydet"}, SaveCase{AppLanguage::hi, "सहेजें"},
                      SaveCase{AppLanguage::vi, "Lưu"}, SaveCase{AppLanguage::id, "Simpan"}),
    [](const auto& p) { return AppLanguageX::code(p.param.language).toStdString(); });

TEST(TranslationCatalogue, LookupExtraCoversOnlyThePartialTables) {
    const auto catalogue = TranslationCatalogue::builtIn();
    EXPECT_FALSE(catalogue.lookupExtra(AppLanguage::ru, u"common.save"));
    EXPECT_FALSE(catalogue.lookupExtra(AppLanguage::en, u"common.save"));
    EXPECT_EQ(catalogue.lookupExtra(AppLanguage::de, u"common.save"), QStringView(u"Speichern"));
    EXPECT_FALSE(catalogue.lookupExtra(AppLanguage::de, u"settings.stt"));
}

TEST(TranslationCatalogue, TextsWithQuotesLinesAndEnglishWordsAreExact) {
    EXPECT_EQ(textOf(AppLanguage::en, "overlay.prompt.hint"),
              QString::fromUtf8("For example: “Answer briefly, STAR format”"));
    EXPECT_EQ(textOf(AppLanguage::ru, "overlay.prompt.hint").split(QLatin1Char('\n')),
              QStringList({QString::fromUtf8("Привет, я прохожу собес (роль разработчика), "
                                             "требования для чата:"),
                           QString::fromUtf8("Отвечать без воды коротко и развернуто"),
                           QString::fromUtf8("Пиши решения максимально просто, без каких-то "
                                             "сложных алгоритмов и комментируй код чтобы "
                                             "понимать что происходит на каждом этапе.")}));
    EXPECT_EQ(textOf(AppLanguage::en, "hotkeys.hint"),
              QString::fromUtf8("Click “Record”, then press desired keys. Esc cancels recording."));
    EXPECT_EQ(textOf(AppLanguage::ru, "profile.help.windows"),
              QString::fromUtf8("Чтобы начать интервью/диктовку, нужен вход. Нажмите “Войти” — "
                                "откроется браузер, после входа приложение автоматически получит "
                                "токен и авторизуется."));
    EXPECT_EQ(textOf(AppLanguage::en, "promptSources.urlHint"), QString::fromUtf8("https://…"));
    const QString russianUrlHint = textOf(AppLanguage::ru, "promptSources.urlHint");
    EXPECT_TRUE(russianUrlHint.startsWith(QString::fromUtf8("https://… (")))
        << russianUrlHint.toStdString();
    EXPECT_TRUE(russianUrlHint.endsWith(QString::fromUtf8(" и др.)")))
        << russianUrlHint.toStdString();
    for (const char* key : {"settings.systemAudio", "settings.active", "settings.idle",
                            "settings.on", "settings.off", "settings.stt", "settings.language.auto",
                            "audioDiagnostics.system", "voice.audio.systemAgc.title"}) {
        EXPECT_EQ(textOf(AppLanguage::ru, key), textOf(AppLanguage::en, key)) << key;
    }
}

// --- What a user sees through the service ---------------------------------------

struct ShownCase {
    const char* name;
    AppLanguage language;
    const char* key;
    QString expected;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextTest, FallsBackToEnglishWhereTheLanguageLacksTheKey) {
    const ShownCase& c = GetParam();
    LocalizationService service(nullptr, [] { return QString(); });
    await(service.setLanguage(c.language));
    EXPECT_EQ(service.t(c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShownTextTest,
    ::testing::Values(
        ShownCase{"GermanStt", AppLanguage::de, "settings.stt", "STT"},
        ShownCase{"GermanAnalyzeIsEnglishNotRussian", AppLanguage::de, "promptSources.analyze",
                  "Analyze"},
        ShownCase{"GermanPrompt", AppLanguage::de, "overlay.prompt", "Anweisung"},
        ShownCase{"JapanesePromptTitle", AppLanguage::ja, "overlay.prompt", "Prompt"},
        ShownCase{"JapaneseHistoryButton", AppLanguage::ja, "overlay.history", "History"},
        ShownCase{"JapanesePrimaryButton", AppLanguage::ja, "overlay.primary.startInterview",
                  QString::fromUtf8("面接を開始")},
        ShownCase{"PortugueseResetIsEnglish", AppLanguage::pt, "common.reset", "Reset"},
        ShownCase{"ItalianResetIsTranslated", AppLanguage::it, "common.reset", "Ripristina"},
        ShownCase{"ItalianPromptIsEnglish", AppLanguage::it, "overlay.prompt", "Prompt"},
        ShownCase{"UkrainianScreenshotNoteIsEnglish", AppLanguage::uk, "overlay.screenshot.note",
                  "The screenshot will be used in answers until you remove it."},
        ShownCase{"RussianOwnText", AppLanguage::ru, "window.answer",
                  QString::fromUtf8("Подсказка")},
        ShownCase{"DanishSpeakerYouIsTheSubjectForm", AppLanguage::da, "overlay.speaker.you", "Du"},
        ShownCase{"UnknownKeyInRussian", AppLanguage::ru, "overlay.nothing", "overlay.nothing"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TranslationCatalogue, EveryKeyResolvesToTextInEveryLanguage) {
    for (const AppLanguage language : kAllAppLanguages) {
        LocalizationService service(nullptr, [] { return QString(); });
        await(service.setLanguage(language));
        for (const QString& key : kAllKeys) {
            const QString shown = service.t(key);
            EXPECT_FALSE(shown.trimmed().isEmpty());
            EXPECT_NE(shown, key) << AppLanguageX::code(language).toStdString() << " shows the key";
        }
    }
}

// A window's title comes from its kind's title key; a new kind without its text would show the
// key in the title bar.
TEST(TranslationCatalogue, EveryWindowKindsTitleIsAKey) {
    for (const WindowKind kind : kAllWindowKinds)
        EXPECT_TRUE(kAllKeys.contains(windowKindTitleKey(kind)))
            << windowKindName(kind).toStdString() << ": " << windowKindTitleKey(kind).toStdString();
}

TEST(TranslationTable, DuplicateKeysAreCaught) {
    static constexpr TranslationEntry kRepeated[] = {{"a", u"1"}, {"b", u"2"}, {"a", u"3"}};
    static constexpr TranslationEntry kDistinct[] = {{"a", u"1"}, {"ab", u"2"}};
    static_assert(!hasUniqueKeys(kRepeated));
    static_assert(hasUniqueKeys(kDistinct));
    EXPECT_EQ(findTranslation(kRepeated, u"a"), QStringView(u"1"));
    EXPECT_EQ(findTranslation(kDistinct, u"ab"), QStringView(u"2"));
    EXPECT_FALSE(findTranslation(kDistinct, u"A"));
    EXPECT_FALSE(findTranslation(kDistinct, u"a "));
}

}  // namespace
