#include "app/platform/preferences/preferences_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarvex;

struct PrefsFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath("nested/tarvex.ini"); }
};

TEST_F(PrefsFixture, TypedValuesRoundTripThroughTheFile) {
    {
        PreferencesStore p(path());
        EXPECT_TRUE(p.setString("tarvex.stt.model.dictation", "whisper/large v3"));
        EXPECT_TRUE(p.setBool("tarvex.tts.enabled", true));
        EXPECT_TRUE(p.setInt("tarvex.stt.minFlushBytes.interview", 48000));
        EXPECT_TRUE(p.setDouble("tarvex.tts.rate", 0.1 + 0.2));
    }
    PreferencesStore again(path());
    EXPECT_EQ(again.getString("tarvex.stt.model.dictation"), "whisper/large v3");
    EXPECT_EQ(again.getBool("tarvex.tts.enabled"), true);
    EXPECT_EQ(again.getInt("tarvex.stt.minFlushBytes.interview"), 48000);
    EXPECT_EQ(again.getDouble("tarvex.tts.rate"), 0.1 + 0.2);
    EXPECT_EQ(again.getString("tarvex.missing"), std::nullopt);
    EXPECT_EQ(again.getInt("tarvex.stt.model.dictation"), std::nullopt) << "not a number";
}

TEST_F(PrefsFixture, TwoStoresOverOneFileSeeEachOthersWrites) {
    PreferencesStore a(path());
    PreferencesStore b(path());
    a.setString("tarvex.appLanguage", "ru");
    EXPECT_EQ(b.getString("tarvex.appLanguage"), "ru");
    b.remove("tarvex.appLanguage");
    EXPECT_FALSE(a.contains("tarvex.appLanguage"));
}

TEST_F(PrefsFixture, KeysAreKeptFlatAndExact) {
    PreferencesStore p(path());
    p.setString("tarvex.hotkey.toggleOverlay", "{}");
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("tarvex.hotkey.toggleOverlay={}"));
}

TEST_F(PrefsFixture, OwnerOnlyPermissionsSurviveLaterWrites) {
    PreferencesStore p(path());
    ASSERT_TRUE(p.restrictToOwner());
    p.setString("tarvex.token", "a.b.c");
    p.setString("tarvex.appLanguage", "en");
    const auto perms = QFile::permissions(path());
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_TRUE(perms & QFileDevice::WriteOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                          QFileDevice::WriteGroup | QFileDevice::WriteOther));
}
