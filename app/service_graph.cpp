#include "service_graph.h"

#include "app/audio/mic_capture_service.h"
#include "app/audio/system_audio_capture_service.h"
#include "app/desktop/desktop_shortcuts.h"
#include "app/desktop/hotkeys_service.h"
#include "app/desktop/smart_capture_service.h"
#include "app/desktop/text_insertion_service.h"
#include "app/desktop/tray_service.h"
#include "app/multi_window_subwindow_actions.h"
#include "app/platform/hotkeys/platform_global_hotkeys.h"
#include "app/platform/microphone/qt_microphone_recorder.h"
#include "app/platform/multi_window/multi_window_facility.h"
#include "app/platform/region_capture/qt_region_capture.h"
#include "app/platform/tray/qt_tray_facility.h"
#include "app/platform/tts/qt_speech_synthesizer.h"
#include "app/platform/url_opener/url_opener.h"
#include "app/preferences/tts_service.h"
#include "app/server_link/auth_service.h"
#include "app/server_link/prompt_sources_client.h"
#include "app/server_link/tarvex_ws_client.h"
#include "app/session/conversation_history.h"
#include "app/session/interview_view_model.h"
#include "app/session/sqlite_conversation_store.h"
#include "app/window_instance.h"
#include "app/windowing/multi_window_service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QUuid>

namespace tarvex {

ServiceGraph::ServiceGraph(WindowInstance& instance, QObject* parent)
    : QObject(parent),
      instance_(instance),
      urlOpener_(std::make_unique<DesktopUrlOpener>()),
      network_(new QNetworkAccessManager(this)) {
    auth_ = std::make_unique<AuthService>(instance.authTokenStore(), *urlOpener_);
    const ProcessContext& context = instance.context();
    mic_ = std::make_unique<MicCaptureService>(context.makeMicrophoneRecorder
                                                   ? context.makeMicrophoneRecorder()
                                                   : std::make_unique<QtMicrophoneRecorder>());
    systemAudio_ = std::make_unique<SystemAudioCaptureService>(instance.messenger());
    ws_ = std::make_unique<TarvexWsClient>(instance.authTokenStore());
    promptSources_ = std::make_unique<PromptSourcesClient>(instance.authTokenStore(), network_);
    // The speech engine is made on first use, after the window is on screen: creating it can
    // block for seconds.
    tts_ = std::make_unique<TtsService>(context.makeSpeechSynthesizer
                                            ? context.makeSpeechSynthesizer()
                                            : std::make_unique<QtSpeechSynthesizer>());
    // Kept on this machine only; nothing of it is sent anywhere.
    conversationStore_ =
        std::make_unique<SqliteConversationStore>(SqliteConversationStore::defaultFolder());
    conversations_ =
        std::make_unique<ConversationHistory>(*conversationStore_, context.preferences);

    MultiWindowServices windows;
    windows.facility = instance.context().facility.data();
    windows.mainWindow = &instance.windowManager();
    windows.screen = &instance.screen();
    windows.localization = &instance.localization();
    windows.tokens = &instance.authTokenStore();
    windows.voiceSettings = &instance.voiceSettingsStore();
    windows.hotkeys = &instance.hotkeySettingsStore();
    windows.ttsSettings = &instance.ttsSettingsStore();
    windows.tts = tts_.get();
    windows.urlOpener = urlOpener_.get();
    windows.conversations = conversations_.get();
    windows.currentWindowId = [&instance] { return instance.id(); };
    windows_ = std::make_unique<MultiWindowService>(std::move(windows));

    InterviewServices session;
    session.ws = ws_.get();
    session.mic = mic_.get();
    session.systemAudio = systemAudio_.get();
    session.tokens = &instance.authTokenStore();
    session.voiceSettings = &instance.voiceSettingsStore();
    session.pasteText = [insertion = &instance.textInsertion()](QString text) {
        return insertion->pasteTextAtCursor(std::move(text));
    };
    session.promptSources = promptSources_.get();
    session.urlOpener = urlOpener_.get();
    session.copyToClipboard = instance.copyToClipboard();
    session.conversations = conversations_.get();
    viewModel_ = std::make_unique<InterviewViewModel>(std::move(session));

    globalHotkeys_ =
        context.makeGlobalHotkeys ? context.makeGlobalHotkeys() : makePlatformGlobalHotkeys();
    trayFacility_ = context.makeTray ? context.makeTray() : std::make_unique<QtTrayFacility>();
    regionCapture_ = context.makeRegionCapture ? context.makeRegionCapture()
                                               : std::make_unique<QtRegionCapture>();
    subwindowActions_ = std::make_unique<MultiWindowSubwindowActions>(windows_.get());
    shortcuts_ =
        std::make_unique<DesktopShortcuts>(instance.windowManager(), instance.captureProtection());
    smartCapture_ = std::make_unique<SmartCaptureService>(
        *regionCapture_, instance.windowManager(),
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
    hotkeys_ = std::make_unique<HotkeysService>(*globalHotkeys_, instance.hotkeySettingsStore(),
                                                *shortcuts_);
    std::function<void(int)> quit = context.quit;
    if (!quit) quit = [](int code) { QCoreApplication::exit(code); };
    tray_ = std::make_unique<TrayService>(*trayFacility_, *shortcuts_, std::move(quit));
}

ServiceGraph::~ServiceGraph() {
    // The tray and the hotkeys reach the session; they go before it.
    tray_.reset();
    hotkeys_.reset();
    // The session first: it listens to the link and the captures.
    if (windows_) windows_->detachViewModel();
    if (viewModel_) viewModel_->dispose();
    viewModel_.reset();
    windows_.reset();
}

LocalizationService& ServiceGraph::localization() const {
    return instance_.localization();
}

}  // namespace tarvex
