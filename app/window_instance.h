#pragma once

#include "app/platform/multi_window/multi_window_facility.h"
#include "app/platform/window_effects/qt_window_effects.h"
#include "app/windowing/window_args.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include <memory>
#include <optional>

class QWidget;

namespace tarvex {

class AuthTokenStore;
class CaptureProtectionService;
class GlobalHotkeys;
class RegionCapture;
class TrayFacility;
class HotkeySettingsStore;
class InstanceWindow;
class LocalizationService;
class MicrophoneRecorder;
class SpeechSynthesizer;
class ScreenInfo;
class WindowManager;
class Messenger;
class PreferencesStore;
class QtScreenInfo;
class QtWindowManager;
class SecretStore;
class TextInsertionService;
class TtsSettingsStore;
class VoiceSettingsStore;
class WindowInstance;

// Builds the root of a window's screen tree for its arguments; the window takes ownership.
using RootFactory = std::function<QWidget*(WindowInstance& instance, const WindowArgs& args)>;

// What every window instance of the process shares: the facility, the
// preferences file and the secret store underneath, the command line.
struct ProcessContext {
    QPointer<MultiWindowFacility> facility;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<SecretStore> secrets;
    QStringList arguments;
    // The host's native backdrop, where the platform has one.
    QtWindowEffects::NativeAcrylic nativeAcrylic;
    // The screens; without one a window stays empty.
    RootFactory createRoot;
    // The main window's speech synthesiser and microphone; the Qt ones when empty.
    std::function<std::unique_ptr<SpeechSynthesizer>()> makeSpeechSynthesizer;
    std::function<std::unique_ptr<MicrophoneRecorder>()> makeMicrophoneRecorder;
    // The main window's global hotkeys, tray icon and region capture; the platform's when empty.
    std::function<std::unique_ptr<GlobalHotkeys>()> makeGlobalHotkeys;
    std::function<std::unique_ptr<TrayFacility>()> makeTray;
    std::function<std::unique_ptr<RegionCapture>()> makeRegionCapture;
    // Ends the process with an exit code (the tray's quit); QCoreApplication::exit when empty.
    std::function<void(int)> quit;
};

// One top-level window with its own copy of every service. Instances share no
// objects; they talk only through the multi-window facility.
class WindowInstance : public QObject {
    Q_OBJECT
public:
    // The window is created hidden.
    WindowInstance(std::optional<WindowId> id, ProcessContext context, QObject* parent = nullptr);
    ~WindowInstance() override;

    std::optional<WindowId> id() const { return id_; }
    InstanceWindow* window() const;
    Messenger* messenger() const { return messenger_; }
    const ProcessContext& context() const { return context_; }

    AuthTokenStore& authTokenStore() const { return *authTokenStore_; }
    VoiceSettingsStore& voiceSettingsStore() const { return *voiceSettingsStore_; }
    HotkeySettingsStore& hotkeySettingsStore() const { return *hotkeySettingsStore_; }
    TtsSettingsStore& ttsSettingsStore() const { return *ttsSettingsStore_; }
    CaptureProtectionService& captureProtection() const { return *captureProtection_; }
    TextInsertionService& textInsertion() const { return *textInsertion_; }
    // Where this window's screens and session put copied text: the system clipboard.
    const std::function<void(const QString&)>& copyToClipboard() const { return copyToClipboard_; }
    LocalizationService& localization() const { return *localization_; }
    WindowManager& windowManager() const;
    ScreenInfo& screen() const;

    // Runs the start-up; the window appears once its options are applied.
    QCoro::Task<> start();
    // Set once the root has started.
    const std::optional<WindowArgs>& windowArgs() const { return windowArgs_; }

signals:
    void rootStarted(tarvex::WindowKind kind);

private:
    void startRoot(const WindowArgs& args);

    std::optional<WindowId> id_;
    ProcessContext context_;
    QPointer<InstanceWindow> window_;
    Messenger* messenger_ = nullptr;
    std::unique_ptr<QtWindowManager> windowManager_;
    std::unique_ptr<QtWindowEffects> windowEffects_;
    std::unique_ptr<QtScreenInfo> screen_;
    AuthTokenStore* authTokenStore_ = nullptr;
    std::unique_ptr<VoiceSettingsStore> voiceSettingsStore_;
    std::unique_ptr<HotkeySettingsStore> hotkeySettingsStore_;
    std::unique_ptr<TtsSettingsStore> ttsSettingsStore_;
    std::unique_ptr<CaptureProtectionService> captureProtection_;
    std::unique_ptr<TextInsertionService> textInsertion_;
    std::function<void(const QString&)> copyToClipboard_;
    LocalizationService* localization_ = nullptr;
    std::optional<WindowArgs> windowArgs_;
};

}  // namespace tarvex
