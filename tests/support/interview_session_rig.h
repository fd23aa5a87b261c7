#pragma once

// An InterviewViewModel wired to a real TarvexWsClient (talking to a scripted WebSocket peer), a
// real MicCaptureService over a hand-fed microphone, a real SystemAudioCaptureService and
// TextInsertionService over a scripted host, real stores in a temporary folder, a chunk clock
// the test moves, and server addresses from an environment of the rig's own (`env`).

#include "app/audio/mic_capture_service.h"
#include "app/audio/system_audio_capture_service.h"
#include "app/desktop/text_insertion_service.h"
#include "app/platform/channels/event_channel.h"
#include "app/platform/channels/method_channel.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/preferences/voice_settings_store.h"
#include "app/server_link/auth_token_store.h"
#include "app/server_link/prompt_sources_client.h"
#include "app/server_link/tarvex_ws_client.h"
#include "app/session/interview_view_model.h"
#include "tests/support/await.h"
#include "tests/support/fake_microphone_recorder.h"
#include "tests/support/fake_timer.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ws_peer.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace tarvex::test {

// Plays the host's side of the system-audio and text-insertion channels.
struct ScriptedAudioHost {
    explicit ScriptedAudioHost(Messenger* messenger) {
        MethodChannel(messenger, SystemAudioCaptureService::kMethodChannel)
            .setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
                calls << call.method;
                if (call.method == QLatin1String("start")) {
                    if (holdStart)
                        pendingStart = reply;
                    else
                        reply(MethodResult::success(startSucceeds));
                } else if (call.method == QLatin1String("stop") && holdStop) {
                    pendingStop = reply;
                } else {
                    reply(MethodResult::success());
                }
            });
        StreamHandler stream;
        stream.onListen = [this](const Value&, std::shared_ptr<EventSink> s) {
            sink = std::move(s);
            return std::optional<MethodResult>();
        };
        stream.onCancel = [this](const Value&) { sink.reset(); };
        EventChannel(messenger, SystemAudioCaptureService::kEventChannel).setStreamHandler(stream);
        MethodChannel(messenger, TextInsertionService::kChannel)
            .setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
                const Value* text = call.arguments.toMap().find(QStringLiteral("text"));
                pasted << (text ? text->toString() : QString());
                reply(MethodResult::success(pasteSucceeds));
            });
    }
    // Sends one system-audio chunk as the capture thread would.
    bool push(const QByteArray& chunk) {
        if (!sink) return false;
        sink->success(Value(chunk));
        return true;
    }

    // Answers a held start or stop.
    void releaseStart() {
        if (auto reply = std::exchange(pendingStart, {}))
            reply(MethodResult::success(startSucceeds));
    }
    void releaseStop() {
        if (auto reply = std::exchange(pendingStop, {})) reply(MethodResult::success());
    }

    bool startSucceeds = true;
    bool pasteSucceeds = true;
    // Held replies wait until the test releases them.
    bool holdStart = false;
    bool holdStop = false;
    MethodReply pendingStart;
    MethodReply pendingStop;
    QStringList calls;
    QStringList pasted;
    std::shared_ptr<EventSink> sink;
};

struct InterviewSessionRig {
    explicit InterviewSessionRig(bool signedIn = true,
                                 const std::function<void(InterviewServices&)>& configure = {})
        : configEnv("TARVEX_CONFIG_DIR", configDir.path().toUtf8().constData()) {
        env.set("TARVEX_WS_URL", QString::fromUtf8(peer.url()));
        await(tokens.init());
        if (signedIn) await(tokens.saveToken(QStringLiteral("aGVhZA.Ym9keQ.c2ln")));
        auto timer = std::make_unique<FakeOneShotTimer>();
        reconnectTimer = timer.get();
        ws = std::make_unique<TarvexWsClient>(
            tokens, AppConfig(env.lookup()), [] { return 0.5; }, std::move(timer));
        auto microphone = std::make_unique<FakeMicrophoneRecorder>();
        recorder = microphone.get();
        mic = std::make_unique<MicCaptureService>(std::move(microphone));
        preferences = std::make_shared<PreferencesStore>(
            QDir(configDir.path()).filePath(QStringLiteral("tarvex.ini")));
        voiceStore = std::make_unique<VoiceSettingsStore>(preferences);
        await(voiceStore->init());

        InterviewServices s;
        s.ws = ws.get();
        s.mic = mic.get();
        s.systemAudio = &systemAudio;
        s.tokens = &tokens;
        s.voiceSettings = voiceStore.get();
        s.pasteText = [this](QString text) {
            return textInsertion.pasteTextAtCursor(std::move(text));
        };
        s.promptSources = &promptSources;
        s.copyToClipboard = [this](const QString& text) { clipboard << text; };
        s.chunkClock = [this] { return clockMs; };
        s.newRequestId = [this] {
            return QStringLiteral("00000000-0000-4000-8000-%1")
                .arg(++requestCount, 12, 10, QLatin1Char('0'));
        };
        s.urlOpener = &urlOpener;
        s.dictationTailGrace = std::chrono::milliseconds(0);
        if (configure) configure(s);
        vm = std::make_unique<InterviewViewModel>(s);
        QObject::connect(vm.get(), &InterviewViewModel::changed, [this] { ++notifications; });
    }

    // Frames of the last connection, decoded, optionally only those of one type.
    std::vector<nlohmann::json> frames(const char* type = nullptr) const {
        std::vector<nlohmann::json> out;
        if (!peer.last()) return out;
        for (const QString& f : peer.last()->frames) {
            auto j = nlohmann::json::parse(f.toStdString(), nullptr, false);
            if (!type || (j.is_object() && j.value("type", "") == type)) out.push_back(j);
        }
        return out;
    }
    // The PCM of every audio chunk sent on the last connection, in order.
    std::vector<QByteArray> audioSent() const {
        std::vector<QByteArray> out;
        for (const nlohmann::json& frame : frames("audio_chunk"))
            out.push_back(QByteArray::fromBase64(
                QByteArray::fromStdString(frame.value("data", std::string()))));
        return out;
    }
    // Waits until the peer has seen `count` frames of `type` on its last connection.
    bool waitForFrames(const char* type, size_t count) const {
        return runUntil([&] { return frames(type).size() >= count; });
    }
    void sendFromServer(const nlohmann::json& frame) {
        peer.last()->socket->sendTextMessage(QString::fromStdString(frame.dump()));
    }
    void startInterview() {
        await(vm->togglePrimaryAction());
        runUntil([&] { return peer.last() != nullptr; });
    }

    ScriptedPeer peer;
    // TARVEX_WS_URL (the peer) and TARVEX_API_URL; a test may change them at any time.
    FakeEnvironment env;
    QTemporaryDir configDir;
    ScopedEnv configEnv;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens{secrets};
    FakeOneShotTimer* reconnectTimer = nullptr;
    std::unique_ptr<TarvexWsClient> ws;
    FakeMicrophoneRecorder* recorder = nullptr;
    std::unique_ptr<MicCaptureService> mic;
    Messenger messenger;
    ScriptedAudioHost host{&messenger};
    SystemAudioCaptureService systemAudio{&messenger};
    TextInsertionService textInsertion{&messenger};
    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<VoiceSettingsStore> voiceStore;
    QNetworkAccessManager network;
    PromptSourcesClient promptSources{tokens, &network, AppConfig(env.lookup()),
                                      [] { return qint64(1765800000000); }};
    qint64 clockMs = 5000;
    int requestCount = 0;
    QStringList clipboard;
    FakeUrlOpener urlOpener;
    int notifications = 0;
    std::unique_ptr<InterviewViewModel> vm;
};

// A PCM chunk of `samples` samples of a square wave of the given amplitude.
inline QByteArray pcmWave(int samples, int amplitude, int period = 40) {
    QByteArray out(samples * 2, '\0');
    auto* s = reinterpret_cast<qint16*>(out.data());
    for (int i = 0; i < samples; ++i)
        s[i] = qint16((i / (period / 2)) % 2 ? -amplitude : amplitude);
    return out;
}

inline QByteArray pcmSamples(std::initializer_list<int> samples) {
    QByteArray out(qsizetype(samples.size()) * 2, '\0');
    auto* s = reinterpret_cast<qint16*>(out.data());
    int i = 0;
    for (int v : samples) s[i++] = qint16(v);
    return out;
}

}  // namespace tarvex::test
