#pragma once

#include <QObject>

#include <memory>

class QNetworkAccessManager;

namespace tarvex {

class AuthService;
class ConversationHistory;
class ConversationStore;
class DesktopShortcuts;
class GlobalHotkeys;
class HotkeysService;
class RegionCapture;
class SmartCaptureService;
class SubwindowActions;
class TrayFacility;
class TrayService;
class InterviewViewModel;
class LocalizationService;
class MicCaptureService;
class MultiWindowService;
class PromptSourcesClient;
class SystemAudioCaptureService;
class TarvexWsClient;
class TtsService;
class UrlOpener;
class WindowInstance;

// The main window's services, one of each, created with the main window's root and living as
// long as it. Screens and the start-up get them from here; nothing else creates them.
class ServiceGraph : public QObject {
    Q_OBJECT
public:
    explicit ServiceGraph(WindowInstance& instance, QObject* parent = nullptr);
    ~ServiceGraph() override;

    WindowInstance& instance() const { return instance_; }
    LocalizationService& localization() const;
    AuthService& auth() const { return *auth_; }
    MicCaptureService& mic() const { return *mic_; }
    SystemAudioCaptureService& systemAudio() const { return *systemAudio_; }
    TarvexWsClient& ws() const { return *ws_; }
    PromptSourcesClient& promptSources() const { return *promptSources_; }
    TtsService& tts() const { return *tts_; }
    MultiWindowService& windows() const { return *windows_; }
    InterviewViewModel& viewModel() const { return *viewModel_; }
    UrlOpener& urlOpener() const { return *urlOpener_; }
    HotkeysService& hotkeys() const { return *hotkeys_; }
    SmartCaptureService& smartCapture() const { return *smartCapture_; }
    TrayService& tray() const { return *tray_; }
    ConversationHistory& conversations() const { return *conversations_; }
    // The subwindow operations the tray, the hotkeys and smart capture use.
    SubwindowActions& subwindowActions() const { return *subwindowActions_; }

private:
    WindowInstance& instance_;
    std::unique_ptr<UrlOpener> urlOpener_;
    QNetworkAccessManager* network_ = nullptr;
    std::unique_ptr<AuthService> auth_;
    std::unique_ptr<MicCaptureService> mic_;
    std::unique_ptr<SystemAudioCaptureService> systemAudio_;
    std::unique_ptr<TarvexWsClient> ws_;
    std::unique_ptr<PromptSourcesClient> promptSources_;
    std::unique_ptr<TtsService> tts_;
    std::unique_ptr<ConversationStore> conversationStore_;
    std::unique_ptr<ConversationHistory> conversations_;
    std::unique_ptr<MultiWindowService> windows_;
    std::unique_ptr<InterviewViewModel> viewModel_;
    // Desktop integration: the platform pieces first, the services on top of them.
    std::unique_ptr<GlobalHotkeys> globalHotkeys_;
    std::unique_ptr<TrayFacility> trayFacility_;
    std::unique_ptr<RegionCapture> regionCapture_;
    std::unique_ptr<SubwindowActions> subwindowActions_;
    std::unique_ptr<DesktopShortcuts> shortcuts_;
    std::unique_ptr<SmartCaptureService> smartCapture_;
    std::unique_ptr<HotkeysService> hotkeys_;
    std::unique_ptr<TrayService> tray_;
};

}  // namespace tarvex
