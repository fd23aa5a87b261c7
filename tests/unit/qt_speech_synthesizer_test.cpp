// The real synthesiser: QTextToSpeech's speech-dispatcher engine talking to a
// private speech-dispatcher with espeak-ng. Built as its own test program so it
// carries its own label; it skips only where speech-dispatcher cannot run.
#include "app/platform/tts/qt_speech_synthesizer.h"
#include "app/preferences/tts_service.h"
#include "tests/support/await.h"
#include "tests/support/scoped_env.h"
#include "tests/support/speech_dispatcher_session.h"

#include <gtest/gtest.h>

#include <QTextToSpeech>

#include <memory>
#include <stdexcept>

using namespace tarvex;
using tarvex::test::await;
using tarvex::test::runUntil;
using tarvex::test::ScopedEnv;
using tarvex::test::SpeechDispatcherSession;

namespace {

constexpr char kEngine[] = "speechd";

QString skipReason() {
    const QString missing = SpeechDispatcherSession::missingPrerequisite();
    if (!missing.isEmpty()) return missing;
    if (!QTextToSpeech::availableEngines().contains(QLatin1String(kEngine)))
        return QStringLiteral(
            "Qt has no speechd text-to-speech plug-in (qt6-speech-speechd-plugin)");
    return {};
}

struct RealSpeechFixture : ::testing::Test {
    void startSession(SpeechDispatcherSession::Audio audio) {
        const QString reason = skipReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        session = std::make_unique<SpeechDispatcherSession>();
        const QString error = session->start(audio);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        address = std::make_unique<ScopedEnv>("SPEECHD_ADDRESS", session->address().constData());
        RecordProperty("audio_output", audio == SpeechDispatcherSession::Audio::pulse ? "pulse"
                                       : audio == SpeechDispatcherSession::Audio::null
                                           ? "libao null"
                                           : "dead pulse");
    }

    void TearDown() override {
        // The client goes before the daemon it talks to.
        service.reset();
        synthesizer.reset();
        session.reset();
        address.reset();
    }

    QtSpeechSynthesizerOptions options() const {
        QtSpeechSynthesizerOptions o;
        o.engine = QString::fromLatin1(kEngine);
        return o;
    }

    std::unique_ptr<SpeechDispatcherSession> session;
    std::unique_ptr<ScopedEnv> address;
    std::unique_ptr<QtSpeechSynthesizer> synthesizer;
    std::unique_ptr<TtsService> service;
};

TEST_F(RealSpeechFixture, ListsVoicesAndSpeaksToTheEndOfTheUtterance) {
    startSession(SpeechDispatcherSession::workingAudio());
    if (IsSkipped() || HasFatalFailure()) return;
    auto owned = std::make_unique<QtSpeechSynthesizer>(options());
    QtSpeechSynthesizer* real = owned.get();
    service = std::make_unique<TtsService>(std::move(owned));

    await(service->init());
    // The engine is made on its own thread after init; its voices follow.
    runUntil([&] { return !service->ttsVoices().isEmpty(); }, std::chrono::seconds(60));
    const TtsVoiceList& voices = service->ttsVoices();
    ASSERT_FALSE(voices.isEmpty())
        << "no voices; daemon log in " << session->logDir().toStdString();
    for (const TtsVoice& v : voices) {
        ASSERT_FALSE(v.value("name").trimmed().isEmpty())
            << TtsService::voiceIdFromMap(v).toStdString();
        ASSERT_TRUE(v.contains("locale"));
    }

    // Pick an English voice by id, as the settings window would store it.
    QString id;
    for (const TtsVoice& v : voices) {
        if (v.value("locale").startsWith("en")) {
            id = TtsService::voiceIdFromMap(v);
            break;
        }
    }
    ASSERT_FALSE(id.isEmpty()) << "espeak-ng offers no English voice";
    const TtsSettingsSnapshot settings(true, TtsGender::female, "", id, 1.2, 0.5);

    // speak() returns only once speech-dispatcher reports the end of speech; a
    // failure would be swallowed, so the engine's state tells them apart.
    bool spoke = false;
    QTextToSpeech::State last = QTextToSpeech::Ready;
    QObject::connect(real, &QtSpeechSynthesizer::engineStateChanged, real,
                     [&spoke, &last](QTextToSpeech::State s) {
                         if (s == QTextToSpeech::Speaking) spoke = true;
                         last = s;
                     });
    await(service->speak("Tarvex speech test.", settings));
    EXPECT_TRUE(spoke) << "the engine never started speaking";
    EXPECT_EQ(last, QTextToSpeech::Ready);
    const QVoice selected = real->engineVoice();
    EXPECT_EQ(TtsService::voiceIdFromMap({{"name", selected.name()},
                                          {"locale", selected.locale().name().replace('_', '-')}}),
              id)
        << "the chosen voice is selected";
}

TEST_F(RealSpeechFixture, ANewReadingEndsAtItsOwnEndNotAtTheEndOfTheOneItReplaced) {
    startSession(SpeechDispatcherSession::workingAudio());
    if (IsSkipped() || HasFatalFailure()) return;
    auto owned = std::make_unique<QtSpeechSynthesizer>(options());
    QtSpeechSynthesizer* real = owned.get();
    service = std::make_unique<TtsService>(std::move(owned));
    await(service->init());
    ASSERT_TRUE(
        runUntil([&] { return !service->ttsVoices().isEmpty(); }, std::chrono::seconds(60)));
    QList<QTextToSpeech::State> states;
    QObject::connect(real, &QtSpeechSynthesizer::engineStateChanged, real,
                     [&states](QTextToSpeech::State s) { states << s; });

    bool firstDone = false;
    auto readFirst = [&]() -> QCoro::Task<> {
        QString text = QStringLiteral(
            "This is a long first answer that keeps the synthesiser busy for a while, long "
            "enough for the second answer to come in before its end.");
        const TtsSettingsSnapshot slow = TtsSettingsSnapshot().copyWith({.rate = 0.2});
        co_await service->speak(std::move(text), slow);
        firstDone = true;
    };
    auto first = readFirst();
    ASSERT_TRUE(runUntil([&] { return states.contains(QTextToSpeech::Speaking); }))
        << "the first reading never started";

    const int statesBefore = static_cast<int>(states.size());
    await(service->speak("Second.", TtsSettingsSnapshot()));
    EXPECT_TRUE(firstDone);
    const QList<QTextToSpeech::State> after = states.mid(statesBefore);
    EXPECT_TRUE(after.contains(QTextToSpeech::Speaking)) << "returned before the second began";
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.last(), QTextToSpeech::Ready) << "returned before the second ended";
}

// Speech-dispatcher keeps its output modules, and the sound streams they hold open, while a
// client is connected: an engine nobody uses is let go, and the next reading makes it again.
TEST_F(RealSpeechFixture, AnEngineLeftUnusedIsLetGoAndTheNextReadingMakesItAgain) {
    startSession(SpeechDispatcherSession::workingAudio());
    if (IsSkipped() || HasFatalFailure()) return;
    QtSpeechSynthesizerOptions o = options();
    o.idleRelease = std::chrono::milliseconds(300);
    auto owned = std::make_unique<QtSpeechSynthesizer>(o);
    QtSpeechSynthesizer* real = owned.get();
    service = std::make_unique<TtsService>(std::move(owned));
    await(service->init());
    ASSERT_TRUE(
        runUntil([&] { return !service->ttsVoices().isEmpty(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(runUntil([&] { return !real->hasEngine(); })) << "the unused engine was kept";

    bool spoke = false;
    QObject::connect(real, &QtSpeechSynthesizer::engineStateChanged, real,
                     [&spoke](QTextToSpeech::State s) {
                         if (s == QTextToSpeech::Speaking) spoke = true;
                     });
    await(service->speak("Back again.", TtsSettingsSnapshot()));
    EXPECT_TRUE(spoke) << "the reading after the release was not spoken";
    EXPECT_FALSE(service->ttsVoices().isEmpty()) << "the voices went with the engine";
}

// A speech-dispatcher whose audio output is missing accepts text and never
// reports the end of speech: only stop() or the time limit can end a reading.
TEST_F(RealSpeechFixture, StopEndsAReadingThatWouldNeverEnd) {
    startSession(SpeechDispatcherSession::Audio::deadPulse);
    if (IsSkipped() || HasFatalFailure()) return;
    QtSpeechSynthesizerOptions o = options();
    o.utteranceBaseLimit = std::chrono::minutes(5);
    synthesizer = std::make_unique<QtSpeechSynthesizer>(o);
    synthesizer->setAwaitSpeakCompletion(true);

    bool done = false;
    auto read = [&]() -> QCoro::Task<> {
        co_await synthesizer->speak(QStringLiteral("Nobody will hear this."));
        done = true;
    };
    bool speaking = false;
    QObject::connect(
        synthesizer.get(), &QtSpeechSynthesizer::engineStateChanged, synthesizer.get(),
        [&speaking](QTextToSpeech::State s) { speaking = s == QTextToSpeech::Speaking; });
    auto reading = read();
    ASSERT_TRUE(runUntil([&] { return speaking; }));
    tarvex::test::drainEvents();
    ASSERT_FALSE(done) << "the dead audio output let the reading end after all";

    synthesizer->stop();
    EXPECT_TRUE(runUntil([&] { return done; }));
}

TEST_F(RealSpeechFixture, AReadingThatNeverEndsFailsAfterItsTimeLimit) {
    startSession(SpeechDispatcherSession::Audio::deadPulse);
    if (IsSkipped() || HasFatalFailure()) return;
    QtSpeechSynthesizerOptions o = options();
    o.utteranceBaseLimit = std::chrono::milliseconds(1500);
    o.utteranceLimitPerCharacter = std::chrono::milliseconds(0);
    synthesizer = std::make_unique<QtSpeechSynthesizer>(o);
    synthesizer->setAwaitSpeakCompletion(true);

    EXPECT_THROW(await(synthesizer->speak("Nobody will hear this.")), std::runtime_error);
}

}  // namespace
