#include "app/platform/hotkeys/x11_hotkey_grabber.h"

#include "app/platform/hotkeys/hid_key_codes.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tarvex {

namespace {

// Keysyms looked up in the modifier mapping (X11's keysymdef.h).
constexpr std::uint32_t kNumLock = 0xff7f;
constexpr std::uint32_t kScrollLock = 0xff14;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint32_t kAltR = 0xffea;
constexpr std::uint32_t kMetaL = 0xffe7;
constexpr std::uint32_t kSuperL = 0xffeb;
constexpr std::uint32_t kSuperR = 0xffec;
constexpr std::uint8_t kBadAccess = 10;
// The modifier bits a key event's state carries (the pointer buttons are above them).
constexpr std::uint16_t kModifierBits = 0x00ff;
// Auto-repeat sends a press every few tens of milliseconds after a delay below a second.
constexpr std::uint32_t kRepeatWindowMs = 1000;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

X11HotkeyGrabber::X11HotkeyGrabber(xcb_connection_t* connection) : connection_(connection) {}

X11HotkeyGrabber::~X11HotkeyGrabber() {
    for (const auto& [id, grab] : grabs_) ungrabVariants(grab.keycode, grab.variants);
    if (connection_) xcb_flush(connection_);
}

void X11HotkeyGrabber::refreshKeyboardMapping() {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    minKeycode_ = setup->min_keycode;
    const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
    keysyms_.clear();
    keysymsPerKeycode_ = 0;
    if (mapping) {
        keysymsPerKeycode_ = mapping->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
    }

    masks_ = ModifierMasks{};
    masks_.capsLock = XCB_MOD_MASK_LOCK;
    Reply<xcb_get_modifier_mapping_reply_t> modmap(xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (modmap) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modmap.get());
        const int perModifier = modmap->keycodes_per_modifier;
        // Modifiers 3 to 7 are Mod1 to Mod5; Shift, Lock and Control have fixed meanings.
        for (int modifier = 3; modifier < 8; ++modifier) {
            const std::uint16_t mask = std::uint16_t(1u << modifier);
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                if (code == 0 || code < minKeycode_ || keysymsPerKeycode_ == 0) continue;
                const std::size_t row = std::size_t(code - minKeycode_) * keysymsPerKeycode_;
                for (std::size_t col = 0; col < keysymsPerKeycode_; ++col) {
                    if (row + col >= keysyms_.size()) break;
                    const std::uint32_t sym = keysyms_[row + col];
                    if (sym == kNumLock) masks_.numLock = mask;
                    if (sym == kScrollLock) masks_.scrollLock = mask;
                    if ((sym == kAltL || sym == kAltR || sym == kMetaL) && !masks_.alt)
                        masks_.alt = mask;
                    if ((sym == kSuperL || sym == kSuperR) && !masks_.super) masks_.super = mask;
                }
            }
        }
    }
    // The usual assignment where the server reports none.
    if (!masks_.alt) masks_.alt = XCB_MOD_MASK_1;
    if (!masks_.super) masks_.super = XCB_MOD_MASK_4;
}

std::uint8_t X11HotkeyGrabber::keycodeForKeysym(std::uint32_t keysym) const {
    if (keysymsPerKeycode_ == 0) return 0;
    const std::size_t codes = keysyms_.size() / keysymsPerKeycode_;
    // The unshifted level first, so "1" finds the key that types it without Shift.
    for (std::size_t col = 0; col < keysymsPerKeycode_; ++col)
        for (std::size_t i = 0; i < codes; ++i)
            if (keysyms_[i * keysymsPerKeycode_ + col] == keysym)
                return std::uint8_t(minKeycode_ + i);
    return 0;
}

std::vector<std::uint32_t> X11HotkeyGrabber::rootWindows() const {
    std::vector<std::uint32_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem;
         xcb_screen_next(&it))
        roots.push_back(it.data->root);
    return roots;
}

std::string X11HotkeyGrabber::grab(int id, const KeyChord& chord) {
    if (!connection_ || xcb_connection_has_error(connection_)) return "no X connection";
    if (grabs_.count(id)) return "the id is already in use";
    const std::optional<HidKeyCodes> codes = hidKeyCodes(chord.usbHidUsage);
    if (!codes) return "no keysym for this usage";
    refreshKeyboardMapping();
    const std::uint8_t keycode = keycodeForKeysym(codes->x11Keysym);
    if (keycode == 0) return "the keyboard map has no key for this keysym";

    Grab grab;
    grab.keycode = keycode;
    if (chord.ctrl) grab.modifiers |= XCB_MOD_MASK_CONTROL;
    if (chord.shift) grab.modifiers |= XCB_MOD_MASK_SHIFT;
    if (chord.alt) grab.modifiers |= masks_.alt;
    if (chord.meta) grab.modifiers |= masks_.super;
    // Every combination of the lock modifiers, each once (an unassigned lock adds nothing).
    const std::uint16_t locks[] = {masks_.capsLock, masks_.numLock, masks_.scrollLock};
    for (unsigned subset = 0; subset < 8; ++subset) {
        std::uint16_t extra = 0;
        for (unsigned bit = 0; bit < 3; ++bit)
            if (subset & (1u << bit)) extra |= locks[bit];
        const std::uint16_t variant = std::uint16_t(grab.modifiers | extra);
        bool seen = false;
        for (std::uint16_t v : grab.variants) seen = seen || v == variant;
        if (!seen) grab.variants.push_back(variant);
    }

    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint32_t root : rootWindows())
        for (std::uint16_t variant : grab.variants)
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root, variant, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::string refusal;
    for (xcb_void_cookie_t cookie : cookies) {
        Reply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        if (!error || !refusal.empty()) continue;
        refusal = error->error_code == kBadAccess
                      ? "BadAccess: another X client has grabbed this combination"
                      : "XGrabKey failed with X error " + std::to_string(error->error_code);
    }
    if (!refusal.empty()) {
        // Releasing a variant another client holds does nothing to theirs.
        ungrabVariants(keycode, grab.variants);
        xcb_flush(connection_);
        return refusal;
    }
    grabs_[id] = std::move(grab);
    return {};
}

void X11HotkeyGrabber::ungrabVariants(std::uint8_t keycode,
                                      const std::vector<std::uint16_t>& variants) {
    if (!connection_ || xcb_connection_has_error(connection_)) return;
    for (std::uint32_t root : rootWindows())
        for (std::uint16_t variant : variants) xcb_ungrab_key(connection_, keycode, root, variant);
}

void X11HotkeyGrabber::ungrab(int id) {
    const auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    ungrabVariants(it->second.keycode, it->second.variants);
    grabs_.erase(it);
    xcb_flush(connection_);
}

std::optional<int> X11HotkeyGrabber::pressedHotkey(std::string_view eventType, void* message) {
    if (eventType != "xcb_generic_event_t" || !message) return std::nullopt;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_RELEASE) {
        const auto* release = static_cast<const xcb_key_release_event_t*>(message);
        held_.erase(release->detail);
        lastReleaseTime_[release->detail] = release->time;
        return std::nullopt;
    }
    if (type != XCB_KEY_PRESS) return std::nullopt;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    const std::uint16_t locks = masks_.capsLock | masks_.numLock | masks_.scrollLock;
    const std::uint16_t state = press->state & kModifierBits & std::uint16_t(~locks);
    for (const auto& [id, grab] : grabs_) {
        if (grab.keycode != press->detail || grab.modifiers != state) continue;
        // Auto-repeat: either presses without releases (detectable auto-repeat), or a release
        // and a press with the same server time. A key seen held long ago lost its release
        // somewhere; its press counts as new.
        const auto released = lastReleaseTime_.find(press->detail);
        const auto pressed = lastPressTime_.find(press->detail);
        const bool heldRecently = held_.count(press->detail) && pressed != lastPressTime_.end() &&
                                  std::uint32_t(press->time - pressed->second) < kRepeatWindowMs;
        const bool repeat =
            heldRecently || (released != lastReleaseTime_.end() && released->second == press->time);
        held_.insert(press->detail);
        lastPressTime_[press->detail] = press->time;
        if (repeat) return std::nullopt;
        return id;
    }
    return std::nullopt;
}

}  // namespace tarvex
