#include "app/desktop/hotkeys_service.h"

#include "app/platform/hotkeys/global_hotkeys.h"
#include "app/preferences/hotkey_binding.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"

#include <QPointer>
#include <QStringList>

namespace tarvex {

namespace {

QString modifierName(HotKeyModifier m) {
    switch (m) {
        case HotKeyModifier::control:
            return QStringLiteral("control");
        case HotKeyModifier::shift:
            return QStringLiteral("shift");
        case HotKeyModifier::alt:
            return QStringLiteral("alt");
        case HotKeyModifier::meta:
            return QStringLiteral("meta");
    }
    return {};
}

}  // namespace

HotkeysService::HotkeysService(GlobalHotkeys& hotkeys, const HotkeySettingsStore& bindings,
                               DesktopShortcuts& shortcuts, QObject* parent)
    : QObject(parent), hotkeys_(hotkeys), bindings_(bindings), shortcuts_(shortcuts) {}

HotkeysService::~HotkeysService() {
    stopNow();
}

QString HotkeysService::describe(const HotKey& hotKey) {
    QStringList modifiers;
    for (HotKeyModifier m : hotKey.modifiers) modifiers << modifierName(m);
    return QStringLiteral("{id=%1, usage=0x%2, modifiers=%3, scope=%4}")
        .arg(hotKey.identifier)
        .arg(hotKey.usbHidUsage, 8, 16, QLatin1Char('0'))
        .arg(modifiers.isEmpty() ? QStringLiteral("none") : modifiers.join(QLatin1Char('+')))
        .arg(hotKey.scope == HotKeyScope::system ? QStringLiteral("system")
                                                 : QStringLiteral("inApp"));
}

void HotkeysService::registerOne(const HotkeyBinding& binding, const char* name,
                                 std::function<QCoro::Task<>(ShortcutTargets)> action,
                                 ShortcutTargets targets) {
    const HotKey hotKey = binding.toHotKey();
    QPointer<HotkeysService> self(this);
    const QString label = QString::fromLatin1(name);
    try {
        hotkeys_.registerHotKey(hotKey, [self, label, action, targets] {
            if (!self || !self->started_) return;
            qCDebug(lcPreferences).noquote() << "[hotkeys] pressed: " + label;
            action(targets);
        });
        registered_ << hotKey;
    } catch (...) {
        qCWarning(lcPreferences).noquote() << "[hotkeys] register failed: " + describe(hotKey) +
                                                  " err=" + exceptionText(std::current_exception());
    }
}

QCoro::Task<> HotkeysService::start(ShortcutTargets targets) {
    if (started_) co_return;
    started_ = true;
    try {
        hotkeys_.unregisterAll();
    } catch (...) {
        qCDebug(lcPreferences).noquote()
            << "[hotkeys] unregistering all failed: " + exceptionText(std::current_exception());
    }
    DesktopShortcuts* shortcuts = &shortcuts_;
    registerOne(
        bindings_.read(HotkeyAction::toggleOverlay), "toggleOverlay",
        [shortcuts](ShortcutTargets t) { return shortcuts->toggleOverlay(t); }, targets);
    registerOne(
        HotkeyBinding{.usbHidUsage = kUsageKeyS, .ctrl = true, .shift = true}, "primaryAction",
        [shortcuts](ShortcutTargets t) { return shortcuts->primaryAction(t); }, targets);
    registerOne(
        bindings_.read(HotkeyAction::getAnswer), "getAnswer",
        [shortcuts](ShortcutTargets t) { return shortcuts->getAnswer(t); }, targets);
    registerOne(
        bindings_.read(HotkeyAction::dictationToggle), "dictationToggle",
        [shortcuts](ShortcutTargets t) { return shortcuts->dictationToggle(t); }, targets);
    registerOne(
        bindings_.read(HotkeyAction::smartCapture), "smartCapture",
        [shortcuts](ShortcutTargets t) { return shortcuts->smartCapture(t); }, targets);
    registerOne(
        HotkeyBinding{.usbHidUsage = kUsageKeyV, .ctrl = true, .shift = true},
        "verifyCaptureExclusion",
        [shortcuts](ShortcutTargets t) { return shortcuts->verifyCaptureExclusion(t); }, targets);
}

QCoro::Task<> HotkeysService::stop() {
    stopNow();
    co_return;
}

void HotkeysService::stopNow() {
    if (!started_) return;
    started_ = false;
    for (const HotKey& hotKey : registered_) {
        try {
            hotkeys_.unregisterHotKey(hotKey);
        } catch (...) {
            qCDebug(lcPreferences).noquote()
                << "[hotkeys] unregister failed: " + describe(hotKey) +
                       " err=" + exceptionText(std::current_exception());
        }
    }
    registered_.clear();
}

}  // namespace tarvex
