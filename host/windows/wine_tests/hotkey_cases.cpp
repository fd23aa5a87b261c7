// Global hotkeys through the desktop program's grabber, with keys typed on the X server.
#include "app/platform/hotkeys/win_hotkey_grabber.h"
#include "host/windows/wine_tests/harness.h"
#include "host/windows/wine_tests/helpers.h"
#include "host/windows/wine_tests/support.h"

#include <memory>
#include <vector>

namespace tarvex::wine_tests {

namespace {

constexpr std::uint32_t usage(std::uint32_t key) {
    return 0x00070000u | key;
}
constexpr std::uint32_t kUsageJ = usage(0x0D);
constexpr std::uint32_t kUsageK = usage(0x0E);
constexpr std::uint32_t kUsageL = usage(0x0F);

// The X server only types into the window that has the focus, and Wine hands hotkeys out only
// while one of its windows has it.
struct FocusedWindow {
    HWND window = createTopWindow(L"tarvex wine test: hotkeys");
    ~FocusedWindow() { DestroyWindow(window); }
};

bool typeOnX(const std::wstring& keys) {
    return startHostProgram(L"/usr/bin/xdotool " + keys);
}

// The action ids the grabber maps this thread's messages to, in arrival order.
std::vector<int> collectActions(WinHotkeyGrabber& grabber, std::size_t wanted, DWORD timeoutMs) {
    std::vector<int> actions;
    pumpUntil([&] { return actions.size() >= wanted; }, timeoutMs,
              [&](const MSG& message) {
                  MSG copy = message;
                  if (const auto id = grabber.pressedHotkey("windows_dispatcher_MSG", &copy))
                      actions.push_back(*id);
              });
    return actions;
}

void pressedChordReachesItsAction(Checks& checks) {
    FocusedWindow focused;
    if (!checks.expect(bringToFront(focused.window), "a Wine window has the focus")) return;
    WinHotkeyGrabber grabber;
    checks.expect(grabber.grab(3, {kUsageJ, true, true, false, false}).empty(),
                  "Ctrl+Shift+J is grabbed");
    checks.expect(grabber.grab(7, {kUsageK, true, false, true, false}).empty(),
                  "Ctrl+Alt+K is grabbed");
    grabber.ungrab(3);
    // Ungrabbed, then unmodified, then the grabbed chord: only the last one is an action.
    if (!checks.expect(typeOnX(L"key ctrl+shift+j k ctrl+alt+k"), "xdotool starts")) return;
    const std::vector<int> actions = collectActions(grabber, 1, kWaitMs);
    checks.expect(actions.size() == 1 && actions[0] == 7,
                  "the first hotkey message is Ctrl+Alt+K's action (7)");

    // A message that is not a hotkey, or one for a window, or of a kind the grabber does not
    // read, is no action.
    MSG other{};
    other.message = WM_HOTKEY;
    other.wParam = 7;
    checks.expect(grabber.pressedHotkey("windows_generic_MSG", &other) == 7,
                  "a WM_HOTKEY of the generic kind maps too");
    checks.expect(!grabber.pressedHotkey("xcb_generic_event_t", &other),
                  "another event kind does not map");
    other.hwnd = focused.window;
    checks.expect(!grabber.pressedHotkey("windows_dispatcher_MSG", &other),
                  "a WM_HOTKEY for a window does not map");
}

void combinationHeldElsewhereIsRefused(Checks& checks) {
    const std::wstring ready = uniqueName(L"hotkey-held");
    const std::wstring quit = uniqueName(L"hotkey-release");
    NamedEvent readyEvent(ready);
    NamedEvent quitEvent(quit);
    const unsigned modifiers = MOD_CONTROL | MOD_ALT;
    auto holder =
        std::make_unique<HelperProcess>(L"--hold-hotkey " + std::to_wstring(modifiers) + L" " +
                                        std::to_wstring('L') + L" " + ready + L" " + quit);
    if (!checks.expect(holder->started(), "the other program starts")) return;
    if (!checks.expect(pumpUntil([&] { return readyEvent.isSet(); }, kWaitMs),
                       "the other program holds Ctrl+Alt+L"))
        return;

    WinHotkeyGrabber grabber;
    const KeyChord held{kUsageL, true, false, true, false};
    const std::string refusal = grabber.grab(1, held);
    checks.expect(refusal == "another program has registered this combination",
                  "the held combination is refused with our text, got \"" + refusal + "\"");
    checks.expect(grabber.grab(2, {kUsageL, true, true, true, false}).empty(),
                  "the same key with other modifiers is free");
    checks.expect(
        grabber.grab(2, {kUsageJ, true, false, false, false}) == "the id is already in use",
        "an id in use is refused");
    checks.expect(grabber.grab(4, {0x000C00E9u, true, false, false, false}) ==
                      "no virtual key for this usage",
                  "a consumer-page usage is refused");

    quitEvent.set();
    checks.expect(holder->waitForExit(kWaitMs) == 0u, "the other program ends cleanly");
    // The refused id stayed free: it takes the combination now that it is released.
    checks.expect(grabber.grab(1, held).empty(), "the released combination can be grabbed");
}

// MOD_NOREPEAT: a chord held down (the key repeating) is one action.
void heldChordFiresOnce(Checks& checks) {
    FocusedWindow focused;
    if (!checks.expect(bringToFront(focused.window), "a Wine window has the focus")) return;
    WinHotkeyGrabber grabber;
    checks.expect(grabber.grab(5, {kUsageK, true, true, false, false}).empty(),
                  "Ctrl+Shift+K is grabbed");
    WinHotkeyGrabber endMarker;
    checks.expect(endMarker.grab(6, {usage(0x29), true, false, true, false}).empty(),
                  "Ctrl+Alt+Escape is grabbed as the end marker");
    // Held past the X server's auto-repeat delay (660 ms by default), the key repeats.
    if (!checks.expect(typeOnX(L"keydown ctrl shift k sleep 1.2 keyup k keyup shift keyup ctrl "
                               L"key ctrl+alt+Escape"),
                       "xdotool starts"))
        return;
    std::vector<int> actions;
    bool endSeen = false;
    pumpUntil([&] { return endSeen; }, kWaitMs,
              [&](const MSG& message) {
                  MSG copy = message;
                  if (const auto id = grabber.pressedHotkey("windows_dispatcher_MSG", &copy))
                      actions.push_back(*id);
                  if (endMarker.pressedHotkey("windows_dispatcher_MSG", &copy)) endSeen = true;
              });
    checks.expect(endSeen, "all typed keys were handled");
    checks.expect(!actions.empty(), "the held chord fires");
    checks.gap(actions.size() == 1,
               "the held chord fires once, it fired " + std::to_string(actions.size()) + " times");
}

}  // namespace

int runHotkeyHolder(unsigned modifiers, unsigned virtualKey, const std::wstring& ready,
                    const std::wstring& quit) {
    NamedEvent readyEvent(ready);
    NamedEvent quitEvent(quit);
    if (!RegisterHotKey(nullptr, 1, modifiers, virtualKey)) return 2;
    readyEvent.set();
    pumpUntil([&] { return quitEvent.isSet(); }, 6 * kWaitMs);
    UnregisterHotKey(nullptr, 1);
    return 0;
}

std::vector<Case> hotkeyCases() {
    return {
        {"hotkeys.pressed_chord_reaches_its_action", pressedChordReachesItsAction},
        {"hotkeys.combination_held_elsewhere_is_refused", combinationHeldElsewhereIsRefused},
        {"hotkeys.held_chord_fires_once", heldChordFiresOnce, "MOD_NOREPEAT"},
    };
}

}  // namespace tarvex::wine_tests
