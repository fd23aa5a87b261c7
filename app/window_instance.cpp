#include "window_instance.h"

#include "app/desktop/capture_protection_service.h"
#include "app/desktop/text_insertion_service.h"
#include "app/localization/localization_service.h"
#include "app/main.h"
#include "app/platform/channels/messenger.h"
#include "app/platform/clipboard/system_clipboard.h"
#include "app/platform/screen/qt_screen_info.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/platform/window_manager/qt_window_manager.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_settings_store.h"
#include "app/preferences/voice_settings_store.h"
#include "app/server_link/auth_token_store.h"

namespace tarvex {

WindowInstance::WindowInstance(std::optional<WindowId> id, ProcessContext context, QObject* parent)
    : QObject(parent),
      id_(id),
      context_(std::move(context)),
      window_(new InstanceWindow()),
      messenger_(new Messenger(this)),
      windowManager_(std::make_unique<QtWindowManager>(window_.data())),
      windowEffects_(std::make_unique<QtWindowEffects>(window_.data(), context_.nativeAcrylic)),
      screen_(std::make_unique<QtScreenInfo>()),
      authTokenStore_(new AuthTokenStore(context_.secrets, this)),
      voiceSettingsStore_(std::make_unique<VoiceSettingsStore>(context_.preferences)),
      hotkeySettingsStore_(std::make_unique<HotkeySettingsStore>(context_.preferences)),
      ttsSettingsStore_(std::make_unique<TtsSettingsStore>(context_.preferences)),
      captureProtection_(std::make_unique<CaptureProtectionService>(messenger_)),
      textInsertion_(std::make_unique<TextInsertionService>(messenger_)),
      copyToClipboard_(&copyToSystemClipboard),
      localization_(new LocalizationService(context_.preferences,
                                            &LocalizationService::systemUiLocaleName,
                                            TranslationCatalogue::builtIn(), this)) {
    // The native title every window starts with; a subwindow later shows its own.
    window_->setWindowTitle(QStringLiteral("tarvex"));
    // Frameless and top-most from the start, so the native window is never
    // re-created with other flags once it exists.
    window_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

WindowInstance::~WindowInstance() {
    if (window_) delete window_.data();
}

WindowManager& WindowInstance::windowManager() const {
    return *windowManager_;
}

ScreenInfo& WindowInstance::screen() const {
    return *screen_;
}

InstanceWindow* WindowInstance::window() const {
    return window_.data();
}

QCoro::Task<> WindowInstance::start() {
    StartupContext ctx;
    AuthTokenStore* tokens = authTokenStore_;
    VoiceSettingsStore* voice = voiceSettingsStore_.get();
    HotkeySettingsStore* hotkeys = hotkeySettingsStore_.get();
    TtsSettingsStore* tts = ttsSettingsStore_.get();
    ctx.storeInits = {[tokens] { return tokens->init(); }, [voice] { return voice->init(); },
                      [hotkeys] { return hotkeys->init(); }, [tts] { return tts->init(); }};
    ctx.authTokenStore = authTokenStore_;
    QPointer<MultiWindowFacility> facility = context_.facility;
    const auto id = id_;
    ctx.describeCurrentWindow = [facility, id]() -> std::optional<WindowDescription> {
        if (!facility || !id) return std::nullopt;
        return facility->describe(*id);
    };
    ctx.windowManager = windowManager_.get();
    ctx.windowEffects = windowEffects_.get();
    ctx.screen = screen_.get();
    ctx.captureProtection = captureProtection_.get();
    QPointer<WindowInstance> self(this);
    ctx.startRoot = [self](const WindowArgs& args) {
        if (self) self->startRoot(args);
    };
    co_await appMain(context_.arguments, std::move(ctx));
}

void WindowInstance::startRoot(const WindowArgs& args) {
    windowArgs_ = args;
    if (!window_) return;
    if (context_.createRoot) window_->setContent(context_.createRoot(*this, args));
    emit rootStarted(args.kind());
}

}  // namespace tarvex
