#include "app/preferences/voice_settings_store.h"
#include "app/platform/preferences/preferences_store.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>

namespace tarvex {
// Failure messages show the whole record.
inline void PrintTo(const VoiceSettingsSnapshot& s, std::ostream* os) {
    *os << s.toJsonString().toStdString();
}
}  // namespace tarvex

using namespace tarvex;
using tarvex::test::await;

namespace {

const QString kInterview = QStringLiteral("interview");
const QString kDictation = QStringLiteral("dictation");

// Every key a record of the mode lives under, as the preferences file names them.
QStringList allKeys(const QString& mode) {
    return {"tarvex.stt.minFlushBytes." + mode,        "tarvex.stt.maxFlushBytes." + mode,
            "tarvex.stt.overlapBytes." + mode,         "tarvex.stt.silenceThreshold." + mode,
            "tarvex.stt.silenceFlushChunks." + mode,   "tarvex.stt.flushIntervalMs." + mode,
            "tarvex.voice.chunkDuration." + mode,      "tarvex.systemAgcEnabled." + mode,
            "tarvex.voice.lastAppliedSnapshot." + mode};
}

}  // namespace

struct VoiceStoreFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath("tarvex.ini"); }
    std::shared_ptr<PreferencesStore> prefs = std::make_shared<PreferencesStore>(path());
    VoiceSettingsStore store{prefs};

    QByteArray fileBytes() const {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    // Stores raw text, as a hand-edited or older file would hold it.
    void storeText(const QString& mode, const std::map<QString, QString>& byPrefix) {
        for (const auto& [prefix, text] : byPrefix) {
            ASSERT_TRUE(prefs->setString(prefix + mode, text));
        }
    }
};

TEST_F(VoiceStoreFixture, FreshInstallationReadsTheModeDefaults) {
    await(store.init());
    EXPECT_EQ(store.readSnapshot(kInterview), VoiceSettingsSnapshot::defaults(kInterview));
    EXPECT_EQ(store.readSnapshot(kDictation), VoiceSettingsSnapshot::defaults(kDictation));
    EXPECT_EQ(store.readLastApplied(kInterview), std::nullopt);
    EXPECT_EQ(store.readLastApplied(kDictation), std::nullopt);
    EXPECT_TRUE(fileBytes().isEmpty()) << "reads create no keys";
}

TEST_F(VoiceStoreFixture, WithoutInitReadsDefaultsAndWritesNothing) {
    const auto stored = VoiceSettingsSnapshot::preset(VoicePreset::accurate, kDictation);
    {
        VoiceSettingsStore writer(prefs);
        await(writer.init());
        await(writer.writeSnapshot(stored));
        await(writer.writeLastApplied(stored));
    }
    const QByteArray before = fileBytes();
    ASSERT_FALSE(before.isEmpty());

    EXPECT_FALSE(store.isInitialized());
    EXPECT_EQ(store.readSnapshot(kDictation), VoiceSettingsSnapshot::defaults(kDictation));
    EXPECT_EQ(store.readLastApplied(kDictation), std::nullopt);
    const auto other = VoiceSettingsSnapshot::preset(VoicePreset::fast, kInterview);
    await(store.writeSnapshot(other));
    await(store.writeLastApplied(other));
    EXPECT_EQ(fileBytes(), before);
    for (const QString& key : allKeys(kInterview))
        EXPECT_FALSE(prefs->contains(key)) << key.toStdString();

    // A second init is harmless; afterwards the stored values are seen.
    await(store.init());
    await(store.init());
    EXPECT_EQ(store.readSnapshot(kDictation), stored);
    EXPECT_EQ(store.readLastApplied(kDictation), stored);
}

TEST_F(VoiceStoreFixture, StoreWithoutPreferencesBehavesAsWithoutInit) {
    VoiceSettingsStore empty(nullptr);
    await(empty.init());
    EXPECT_EQ(empty.readSnapshot(kInterview), VoiceSettingsSnapshot::defaults(kInterview));
    await(empty.writeSnapshot(VoiceSettingsSnapshot::defaults(kInterview)));
    EXPECT_EQ(empty.readLastApplied(kInterview), std::nullopt);
}

TEST_F(VoiceStoreFixture, WrittenRecordReadsBackUnderItsOwnModeKeys) {
    await(store.init());
    const auto record = VoiceSettingsSnapshot::defaults(kDictation)
                            .copyWith({.minFlushBytes = 1,
                                       .maxFlushBytes = 9'000'000'000,
                                       .overlapBytes = 0,
                                       .silenceThreshold = -7,
                                       .silenceFlushChunks = 5,
                                       .flushIntervalMs = 250,
                                       .chunkDurationSeconds = 0.1 + 0.2,
                                       .systemAgcEnabled = true});
    await(store.writeSnapshot(record));

    EXPECT_EQ(prefs->getString("tarvex.stt.minFlushBytes.dictation"), "1");
    EXPECT_EQ(prefs->getString("tarvex.stt.maxFlushBytes.dictation"), "9000000000");
    EXPECT_EQ(prefs->getString("tarvex.stt.overlapBytes.dictation"), "0");
    EXPECT_EQ(prefs->getString("tarvex.stt.silenceThreshold.dictation"), "-7");
    EXPECT_EQ(prefs->getString("tarvex.stt.silenceFlushChunks.dictation"), "5");
    EXPECT_EQ(prefs->getString("tarvex.stt.flushIntervalMs.dictation"), "250");
    EXPECT_EQ(prefs->getDouble("tarvex.voice.chunkDuration.dictation"), 0.1 + 0.2);
    EXPECT_EQ(prefs->getString("tarvex.systemAgcEnabled.dictation"), "true");
    for (const QString& key : allKeys(kInterview))
        EXPECT_FALSE(prefs->contains(key)) << key.toStdString();
    EXPECT_FALSE(prefs->contains("tarvex.voice.lastAppliedSnapshot.dictation"));

    // Another store over the same file, as another window instance would have.
    VoiceSettingsStore other(std::make_shared<PreferencesStore>(path()));
    await(other.init());
    EXPECT_EQ(other.readSnapshot(kDictation), record);
    EXPECT_EQ(other.readSnapshot(kInterview), VoiceSettingsSnapshot::defaults(kInterview));

    // Overwriting replaces every field, a whole chunk length included.
    const auto next =
        VoiceSettingsSnapshot::defaults(kDictation).copyWith({.chunkDurationSeconds = 1.0});
    await(store.writeSnapshot(next));
    EXPECT_EQ(other.readSnapshot(kDictation), next);
}

TEST_F(VoiceStoreFixture, RefusedWritesReachTheCaller) {
    // The file's folder is a regular file, so the preferences cannot be saved.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto broken = std::make_shared<PreferencesStore>(dir.filePath("blocker/tarvex.ini"));
    VoiceSettingsStore failing(broken);
    await(failing.init());
    const auto record = VoiceSettingsSnapshot::defaults(kInterview);

    // Named after the refused key, and nothing after it is attempted.
    try {
        await(failing.writeSnapshot(record));
        ADD_FAILURE() << "a refused write went unnoticed";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("tarvex.stt.minFlushBytes.interview"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(broken->contains("tarvex.stt.maxFlushBytes.interview"));
    EXPECT_FALSE(broken->contains("tarvex.systemAgcEnabled.interview"));

    EXPECT_THROW(await(failing.writeLastApplied(record)), std::runtime_error);
}

struct StoredCase {
    const char* name;
    const char* mode;
    std::map<QString, QString> stored;  // by key prefix
    VoiceSettingsSnapshot expected;
};
inline void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

class VoiceStoreReads : public VoiceStoreFixture,
                        public ::testing::WithParamInterface<StoredCase> {};

TEST_P(VoiceStoreReads, AppliesDefaultsAndUpgradeWithoutWritingBack) {
    const auto& c = GetParam();
    const QString mode = QString::fromUtf8(c.mode);
    storeText(mode, c.stored);
    await(store.init());
    const QByteArray before = fileBytes();

    EXPECT_EQ(store.readSnapshot(mode), c.expected);
    // The upgrade is redone on every read; the file keeps the old values.
    EXPECT_EQ(store.readSnapshot(mode), c.expected);
    EXPECT_EQ(fileBytes(), before);
    for (const auto& [prefix, text] : c.stored)
        EXPECT_EQ(prefs->getString(prefix + mode), text) << prefix.toStdString();
}

namespace {

const QString kMin = VoiceSettingsStore::kMinFlushBytesKey;
const QString kMax = VoiceSettingsStore::kMaxFlushBytesKey;
const QString kOverlap = VoiceSettingsStore::kOverlapBytesKey;
const QString kThreshold = VoiceSettingsStore::kSilenceThresholdKey;
const QString kChunks = VoiceSettingsStore::kSilenceFlushChunksKey;
const QString kInterval = VoiceSettingsStore::kFlushIntervalMsKey;
const QString kChunk = VoiceSettingsStore::kChunkDurationKey;
const QString kAgc = VoiceSettingsStore::kSystemAgcEnabledKey;

std::map<QString, QString> earlierDefaultIntegers() {
    return {{kMin, "16000"},     {kMax, "64000"}, {kOverlap, "12000"},
            {kThreshold, "120"}, {kChunks, "1"},  {kInterval, "1500"}};
}

std::map<QString, QString> earlierDefault(const char* chunk, const char* agc) {
    auto m = earlierDefaultIntegers();
    m[kChunk] = chunk;
    m[kAgc] = agc;
    return m;
}

std::map<QString, QString> earlierFast() {
    return {{kMin, "12000"}, {kMax, "48000"},    {kOverlap, "10000"}, {kThreshold, "130"},
            {kChunks, "1"},  {kInterval, "900"}, {kChunk, "0.45"},    {kAgc, "true"}};
}

VoiceSettingsSnapshot asStored(const QString& mode, double chunk, bool agc) {
    return VoiceSettingsSnapshot(mode, 16000, 64000, 12000, 120, 1, 1500, chunk, agc);
}

}  // namespace

TEST(VoiceStoreKeys, PrefixesAreTheFileNames) {
    // The table below builds keys from these; pin them to the literal names.
    EXPECT_EQ(kMin, "tarvex.stt.minFlushBytes.");
    EXPECT_EQ(kMax, "tarvex.stt.maxFlushBytes.");
    EXPECT_EQ(kOverlap, "tarvex.stt.overlapBytes.");
    EXPECT_EQ(kThreshold, "tarvex.stt.silenceThreshold.");
    EXPECT_EQ(kChunks, "tarvex.stt.silenceFlushChunks.");
    EXPECT_EQ(kInterval, "tarvex.stt.flushIntervalMs.");
    EXPECT_EQ(kChunk, "tarvex.voice.chunkDuration.");
    EXPECT_EQ(kAgc, "tarvex.systemAgcEnabled.");
    EXPECT_EQ(VoiceSettingsStore::kLastAppliedKey, "tarvex.voice.lastAppliedSnapshot.");
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoiceStoreReads,
    ::testing::Values(
        StoredCase{"earlierDefaultInterview", "interview", earlierDefault("0.6", "true"),
                   VoiceSettingsSnapshot::defaults("interview")},
        StoredCase{"earlierDefaultAgcOffStaysForInterview", "interview",
                   earlierDefault("0.6", "false"), asStored("interview", 0.6, false)},
        StoredCase{"earlierDefaultAgcOffUpgradesDictation", "dictation",
                   earlierDefault("0.6", "false"), VoiceSettingsSnapshot::defaults("dictation")},
        StoredCase{"chunkWithinTolerance", "interview", earlierDefault("0.6005", "true"),
                   VoiceSettingsSnapshot::defaults("interview")},
        StoredCase{"chunkOutsideTolerance", "interview", earlierDefault("0.602", "true"),
                   asStored("interview", 0.602, true)},
        StoredCase{"earlierFastInterview", "interview", earlierFast(),
                   VoiceSettingsSnapshot::preset(VoicePreset::fast, "interview")},
        StoredCase{"earlierFastDictation", "dictation", earlierFast(),
                   VoiceSettingsSnapshot::preset(VoicePreset::fast, "dictation")},
        // Missing chunk and AGC take the defaults (0.75), which no earlier set had.
        StoredCase{"partialKeysMixedWithDefaultsStay", "dictation", earlierDefaultIntegers(),
                   asStored("dictation", 0.75, false)},
        // The missing AGC key gives dictation's default, which the earlier set shares.
        StoredCase{"partialKeysMixedWithDefaultsUpgrade", "dictation",
                   [] {
                       auto m = earlierDefaultIntegers();
                       m[kChunk] = "0.6";
                       return m;
                   }(),
                   VoiceSettingsSnapshot::defaults("dictation")},
        StoredCase{"someCurrentValues",
                   "interview",
                   {{kMax, "200000"}, {kAgc, "false"}},
                   VoiceSettingsSnapshot::defaults("interview")
                       .copyWith({.maxFlushBytes = 200000, .systemAgcEnabled = false})},
        StoredCase{"unreadableValuesTakeDefaults",
                   "dictation",
                   {{kMin, "32000.0"}, {kOverlap, "lots"}, {kChunk, "short"}, {kAgc, "yes"}},
                   VoiceSettingsSnapshot::defaults("dictation")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(VoiceStoreFixture, LastAppliedIsStoredUnderTheRecordsOwnMode) {
    await(store.init());
    const auto record = VoiceSettingsSnapshot::preset(VoicePreset::fast, kDictation)
                            .copyWith({.chunkDurationSeconds = 1.0});
    await(store.writeLastApplied(record));
    EXPECT_EQ(prefs->getString("tarvex.voice.lastAppliedSnapshot.dictation"),
              record.toJsonString());
    EXPECT_EQ(store.readLastApplied(kDictation), record);
    EXPECT_EQ(store.readLastApplied(kInterview), std::nullopt);
    // The field keys are a separate copy.
    EXPECT_EQ(store.readSnapshot(kDictation), VoiceSettingsSnapshot::defaults(kDictation));
}

struct LastAppliedCase {
    const char* name;
    std::optional<const char*> text;  // nothing: the key is absent
    std::optional<VoiceSettingsSnapshot> expected;
};
inline void PrintTo(const LastAppliedCase& c, std::ostream* os) {
    *os << c.name;
}

class VoiceStoreLastApplied : public VoiceStoreFixture,
                              public ::testing::WithParamInterface<LastAppliedCase> {};

TEST_P(VoiceStoreLastApplied, ReadsOnlyAJsonObject) {
    const auto& c = GetParam();
    if (c.text) {
        ASSERT_TRUE(prefs->setString("tarvex.voice.lastAppliedSnapshot.interview", *c.text));
    }
    await(store.init());
    EXPECT_EQ(store.readLastApplied(kInterview), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoiceStoreLastApplied,
    ::testing::Values(
        LastAppliedCase{"absent", std::nullopt, std::nullopt},
        LastAppliedCase{"empty", "", std::nullopt}, LastAppliedCase{"blank", "  \t ", std::nullopt},
        LastAppliedCase{"garbage", "{mode: interview", std::nullopt},
        LastAppliedCase{"notAnObject", "[1,2,3]", std::nullopt},
        LastAppliedCase{"valid",
                        R"({"mode":"interview","minFlushBytes":40000,"chunkDurationSeconds":0.5})",
                        VoiceSettingsSnapshot::defaults("interview")
                            .copyWith({.minFlushBytes = 40000, .chunkDurationSeconds = 0.5})},
        // The copy is taken as written: its own mode, and no legacy upgrade.
        LastAppliedCase{"otherModeMember", R"({"mode":"dictation"})",
                        VoiceSettingsSnapshot::defaults("dictation")},
        LastAppliedCase{
            "earlierFastNotUpgraded",
            R"({"mode":"interview","minFlushBytes":12000,"maxFlushBytes":48000,)"
            R"("overlapBytes":10000,"silenceThreshold":130,"silenceFlushChunks":1,)"
            R"("flushIntervalMs":900,"chunkDurationSeconds":0.45,"systemAgcEnabled":true})",
            VoiceSettingsSnapshot("interview", 12000, 48000, 10000, 130, 1, 900, 0.45, true)}),
    [](const auto& p) { return std::string(p.param.name); });
