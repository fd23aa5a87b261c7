// One state push with the synthesiser's full voice list (espeak-ng offers about 13,000 voices)
// to eight subwindows through the multi-window facility, next to building the same snapshot
// from scratch in the same run: the voice list is encoded once, not at every push.
#include "app/localization/localization_service.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/windowing/multi_window_service.h"
#include "app/windowing/state_snapshot.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"
#include "tests/support/fake_speech_synthesizer.h"
#include "tests/support/interview_session_rig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

using namespace tarvex;
using namespace tarvex::test;

namespace {

Value manyVoices(int count) {
    ValueList voices;
    voices.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        voices.push_back(ValueMap{{"name", QStringLiteral("espeak-ng voice %1").arg(i)},
                                  {"locale", QStringLiteral("xx-%1").arg(i % 300)},
                                  {"gender", i % 2 ? "male" : "female"}});
    return voices;
}

struct PushRig {
    PushRig() {
        facility = std::make_unique<MultiWindowFacility>(
            [this](WindowId id, const QString&) -> MultiWindowFacility::CreatedWindow {
                auto* widget = new QWidget;
                if (id != 0)
                    facility->setMethodHandler(id, [this](QString, Value v) -> QCoro::Task<Value> {
                        delivered += v.toString().size();
                        co_return Value(calls::kOk);
                    });
                return {widget, std::unique_ptr<QObject>(widget)};
            });
        facility->createWindow("{}");
        auto synthesizer = std::make_unique<FakeSpeechSynthesizer>();
        synthesizer->voiceAnswer = manyVoices(13000);
        tts = std::make_unique<TtsService>(std::move(synthesizer));
        await(hotkeys.init());
        await(ttsStore.init());
        MultiWindowServices s;
        s.facility = facility.get();
        s.localization = &localization;
        s.tokens = &rig.tokens;
        s.voiceSettings = rig.voiceStore.get();
        s.hotkeys = &hotkeys;
        s.ttsSettings = &ttsStore;
        s.tts = tts.get();
        s.currentWindowId = [] { return std::optional<WindowId>(0); };
        service = std::make_unique<MultiWindowService>(std::move(s));
        service->attachViewModel(rig.vm.get());
        await(service->initForCurrentEngine());
        for (WindowKind kind : MultiWindowService::kSubwindowKinds) {
            // The answer window without its own push, as the state push opens it.
            if (kind == WindowKind::answer)
                await(service->openAnswer(false));
            else
                await(service->open(kind));
        }
    }
    StateSources sources() const {
        return {rig.vm.get(), &rig.tokens, rig.voiceStore.get(), &hotkeys, &ttsStore, tts.get()};
    }

    InterviewSessionRig rig;
    HotkeySettingsStore hotkeys{rig.preferences};
    TtsSettingsStore ttsStore{rig.preferences};
    LocalizationService localization{rig.preferences, [] { return QStringLiteral("en-US"); }};
    std::unique_ptr<TtsService> tts;
    std::unique_ptr<MultiWindowFacility> facility;
    std::unique_ptr<MultiWindowService> service;
    qint64 delivered = 0;
};

// Made on first use and gone before the application object, whose event loop it needs.
std::unique_ptr<PushRig> theRig;

PushRig& pushRig() {
    if (!theRig) theRig = std::make_unique<PushRig>();
    return *theRig;
}

// The reference: the whole snapshot built and encoded for every push.
void SnapshotEncodedFromScratch(benchmark::State& state) {
    PushRig& rig = pushRig();
    StateSnapshotEncoder encoder;
    for (auto _ : state) {
        const std::string text = encoder.build(rig.sources()).dump();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(SnapshotEncodedFromScratch)->Unit(benchmark::kMillisecond);

// What the main window does 60 ms after a change: build once, deliver to all eight.
void PushToEightSubwindows(benchmark::State& state) {
    PushRig& rig = pushRig();
    int i = 0;
    for (auto _ : state) {
        rig.rig.vm->setCustomPrompt(QStringLiteral("prompt %1").arg(++i));
        await(rig.service->pushStateToWindows());
    }
    state.counters["bytes_per_push"] = double(rig.delivered) / double(state.iterations());
}
BENCHMARK(PushToEightSubwindows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theRig.reset();
    return 0;
}
