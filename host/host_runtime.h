#pragma once

#include "app/platform/multi_window/multi_window_facility.h"
#include "app/window_instance.h"
#include "host/backends/capture_protection_backend.h"
#include "host/backends/text_insertion_backend.h"
#include "host/channels/capture_exclusion_keeper.h"
#include "host/loopback/tarvex_loopback_capture.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarvex::host {

// The platform services the host hands to every window.
struct HostBackends {
    std::shared_ptr<CaptureProtectionBackend> captureProtection;
    std::shared_ptr<TextInsertionBackend> textInsertion;
    QtWindowEffects::NativeAcrylic nativeAcrylic;
    // Platform touches for each native window once it is first shown (rounded
    // corners and the title-bar colour mode on Windows); may be empty.
    std::function<void(NativeWindow)> decorateWindow;
    // Which window a native message asks to decorate again (a colour-mode change on
    // Windows), if any; may be empty.
    std::function<std::optional<NativeWindow>(const QByteArray& eventType, void* message)>
        redecorationTarget;
    // Makes the system-audio loopback device for each capture run; without it the main
    // window has no system-audio channels.
    TarvexLoopbackCapture::DeviceFactory loopbackDevice;
    // The main window's speech synthesiser and microphone; the Qt ones when empty.
    std::function<std::unique_ptr<SpeechSynthesizer>()> speechSynthesizer;
    std::function<std::unique_ptr<MicrophoneRecorder>()> microphoneRecorder;
    // The main window's global hotkeys, tray icon and region capture; the platform's when empty.
    std::function<std::unique_ptr<GlobalHotkeys>()> globalHotkeys;
    std::function<std::unique_ptr<TrayFacility>()> tray;
    std::function<std::unique_ptr<RegionCapture>()> regionCapture;
    // Ends the process with an exit code; QCoreApplication::exit when empty.
    std::function<void(int)> quit;
};

// The backends of the platform the program runs on.
HostBackends platformBackends();

// Owns the multi-window facility and equips every new window instance with the
// host's channels before its start-up runs.
class HostRuntime : public QObject {
    Q_OBJECT
public:
    HostRuntime(QStringList arguments, HostBackends backends,
                std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecretStore> secrets,
                QObject* parent = nullptr);
    ~HostRuntime() override;

    // Creates the main window (hidden until its start-up shows it). False when it cannot be made.
    bool createMainWindow();

    MultiWindowFacility& facility() { return *facility_; }
    WindowInstance* instance(WindowId id) const;

signals:
    // The main window was destroyed: the program ends.
    void mainWindowDestroyed();

private:
    MultiWindowFacility::CreatedWindow createInstance(WindowId id);

    QStringList arguments_;
    HostBackends backends_;
    std::shared_ptr<PreferencesStore> preferences_;
    std::shared_ptr<SecretStore> secrets_;
    MultiWindowFacility* facility_ = nullptr;
    std::map<WindowId, QPointer<WindowInstance>> instances_;
    // Keeps every window's capture exclusion in force; shared with the channels.
    std::shared_ptr<CaptureExclusionKeeper> exclusionKeeper_;
};

}  // namespace tarvex::host
