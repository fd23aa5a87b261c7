#include "host_runtime.h"

#include "app/platform/window_manager/instance_window.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/ui/windows/root_factory.h"
#include "host/channels/capture_protection_channel.h"
#include "host/channels/system_audio_channel.h"
#include "host/channels/text_insertion_channel.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>

#include <stdexcept>

namespace tarvex::host {

namespace {

// Runs the platform's decoration once the native window is first shown, and again whenever the
// system reports a change that undoes it (Windows resets the title-bar colour mode when the user
// switches between light and dark).
class WindowDecorator : public QObject, public QAbstractNativeEventFilter {
public:
    WindowDecorator(QWidget* window, std::function<void(NativeWindow)> decorate,
                    std::function<std::optional<NativeWindow>(const QByteArray&, void*)> target)
        : QObject(window),
          window_(window),
          decorate_(std::move(decorate)),
          target_(std::move(target)) {
        window->installEventFilter(this);
    }
    ~WindowDecorator() override {
        if (installed_) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const std::optional<NativeWindow> target = target_(eventType, message);
        if (target && *target == NativeWindow(window_->winId())) decorate_(*target);
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            decorate_(NativeWindow(window_->winId()));
            if (target_ && QCoreApplication::instance()) {
                QCoreApplication::instance()->installNativeEventFilter(this);
                installed_ = true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    std::function<void(NativeWindow)> decorate_;
    std::function<std::optional<NativeWindow>(const QByteArray&, void*)> target_;
    bool installed_ = false;
};

}  // namespace

HostRuntime::HostRuntime(QStringList arguments, HostBackends backends,
                         std::shared_ptr<PreferencesStore> preferences,
                         std::shared_ptr<SecretStore> secrets, QObject* parent)
    : QObject(parent),
      arguments_(std::move(arguments)),
      backends_(std::move(backends)),
      preferences_(std::move(preferences)),
      secrets_(std::move(secrets)) {
    facility_ = new MultiWindowFacility(
        [this](WindowId id, const QString&) { return createInstance(id); }, this);
}

HostRuntime::~HostRuntime() {
    // Instances before the backends their channels use.
    delete facility_;
}

MultiWindowFacility::CreatedWindow HostRuntime::createInstance(WindowId id) {
    ProcessContext ctx{facility_,
                       preferences_,
                       secrets_,
                       arguments_,
                       backends_.nativeAcrylic,
                       createWindowRoot,
                       backends_.speechSynthesizer,
                       backends_.microphoneRecorder,
                       backends_.globalHotkeys,
                       backends_.tray,
                       backends_.regionCapture,
                       backends_.quit};
    auto instance = std::make_unique<WindowInstance>(id, std::move(ctx));
    QWidget* window = instance->window();
    if (!window) return {};
    // Every window gets capture protection and text insertion before its start-up runs.
    if (!exclusionKeeper_ && backends_.captureProtection)
        exclusionKeeper_ = std::make_shared<CaptureExclusionKeeper>(backends_.captureProtection);
    registerCaptureProtectionChannel(instance->messenger(), window, backends_.captureProtection,
                                     exclusionKeeper_);
    registerTextInsertionChannel(instance->messenger(), window, backends_.textInsertion);
    // System audio is the main window's alone; its handlers own the one capture.
    if (id == 0 && backends_.loopbackDevice)
        registerSystemAudioChannels(instance->messenger(), std::make_shared<TarvexLoopbackCapture>(
                                                               backends_.loopbackDevice));
    if (backends_.decorateWindow)
        new WindowDecorator(window, backends_.decorateWindow, backends_.redecorationTarget);
    instances_[id] = instance.get();
    if (id == 0) connect(window, &QObject::destroyed, this, &HostRuntime::mainWindowDestroyed);
    instance->start();
    // Shown by its window manager, which keeps it off the taskbar as it does the main window.
    auto show = [target = QPointer<WindowInstance>(instance.get())] {
        if (!target) throw std::runtime_error("the window instance is gone");
        target->windowManager().show();
    };
    return {window, std::move(instance), std::move(show)};
}

bool HostRuntime::createMainWindow() {
    auto controller = facility_->createWindow(QString());
    return controller.has_value() && controller->id() == 0;
}

WindowInstance* HostRuntime::instance(WindowId id) const {
    auto it = instances_.find(id);
    return it == instances_.end() ? nullptr : it->second.data();
}

}  // namespace tarvex::host
