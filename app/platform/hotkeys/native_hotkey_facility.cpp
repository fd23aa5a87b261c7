#include "app/platform/hotkeys/native_hotkey_facility.h"

#include "app/platform/hotkeys/hid_key_codes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace tarvex {

namespace {

constexpr int kMaxId = 0xBFFF;

KeyChord chordOf(const HotKey& hotKey) {
    KeyChord chord;
    chord.usbHidUsage = std::uint32_t(hotKey.usbHidUsage);
    for (HotKeyModifier m : hotKey.modifiers) {
        switch (m) {
            case HotKeyModifier::control:
                chord.ctrl = true;
                break;
            case HotKeyModifier::shift:
                chord.shift = true;
                break;
            case HotKeyModifier::alt:
                chord.alt = true;
                break;
            case HotKeyModifier::meta:
                chord.meta = true;
                break;
        }
    }
    return chord;
}

}  // namespace

NativeHotkeyFacility::NativeHotkeyFacility(std::unique_ptr<HotkeyGrabber> grabber, QObject* parent)
    : QObject(parent), grabber_(std::move(grabber)) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
}

NativeHotkeyFacility::~NativeHotkeyFacility() {
    unregisterAll();
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void NativeHotkeyFacility::unregisterAll() {
    for (const auto& [id, registration] : registrations_) grabber_->ungrab(id);
    registrations_.clear();
}

void NativeHotkeyFacility::registerHotKey(const HotKey& hotKey, Handler onPressed) {
    if (hotKey.scope != HotKeyScope::system)
        throw std::runtime_error("only system-wide hotkeys are supported");
    if (hotKey.usbHidUsage <= 0 || !hidKeyCodes(std::uint64_t(hotKey.usbHidUsage)))
        throw std::runtime_error("no key code for this usage on this platform");
    const KeyChord chord = chordOf(hotKey);
    for (const auto& [id, registration] : registrations_) {
        if (registration.hotKey.identifier == hotKey.identifier)
            throw std::runtime_error("the identifier is already registered");
        // The system would let the same program grab a combination twice; the second would
        // never fire, so it is refused here.
        if (registration.chord == chord)
            throw std::runtime_error("the combination is already registered by this program");
    }
    int id = nextId_;
    while (registrations_.count(id)) id = id >= kMaxId ? 1 : id + 1;
    nextId_ = id >= kMaxId ? 1 : id + 1;
    const std::string refusal = grabber_->grab(id, chord);
    if (!refusal.empty()) throw std::runtime_error(refusal);
    registrations_[id] = Registration{hotKey, chord, std::move(onPressed)};
}

void NativeHotkeyFacility::unregisterHotKey(const HotKey& hotKey) {
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
        if (it->second.hotKey.identifier == hotKey.identifier) {
            grabber_->ungrab(it->first);
            registrations_.erase(it);
            return;
        }
    }
    throw std::runtime_error("the hotkey is not registered");
}

bool NativeHotkeyFacility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    const std::optional<int> id =
        grabber_->pressedHotkey(std::string_view(eventType.constData(), eventType.size()), message);
    if (!id || !registrations_.count(*id)) return false;
    QPointer<NativeHotkeyFacility> self(this);
    const int pressed = *id;
    QTimer::singleShot(0, this, [self, pressed] {
        if (self) self->firePressed(pressed);
    });
    // The press was for the grab; no window of ours should see it as typing.
    return true;
}

void NativeHotkeyFacility::firePressed(int id) {
    // Looked up at delivery: a hotkey released since the press stays silent.
    const auto it = registrations_.find(id);
    if (it == registrations_.end()) return;
    const Handler handler = it->second.onPressed;
    if (handler) handler();
}

}  // namespace tarvex
