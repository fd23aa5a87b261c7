// Uses every entry point of the Windows sources so the link needs each definition and import.
// The constant checks pin the byte layouts that Windows interprets; the program is never run.
#include "app/platform/hotkeys/win_hotkey_grabber.h"
#include "app/platform/microphone/win_registry.h"
#include "app/platform/url_opener/system_settings_address.h"
#include "common/unix_signal_quit.h"
#include "host/backends/native_backend_set.h"
#include "host/start/process_start.h"
#include "host/windows/win_capture_protection.h"
#include "host/windows/win_process_setup.h"
#include "host/windows/win_text_insertion.h"
#include "host/windows/win_wasapi_loopback.h"
#include "host/windows/win_window_effects.h"

#include <memory>

namespace th = tarvex::host;

static_assert(th::argbToAbgr(0x88FFFFFFu) == 0x88FFFFFFu);
static_assert(th::argbToAbgr(0x80112233u) == 0x80332211u);
static_assert(th::argbToAbgr(0x00FF0000u) == 0x000000FFu);
static_assert(th::argbToAbgr(0xFF0000FFu) == 0xFFFF0000u);

static_assert(tarvex::kThisPlatform == tarvex::Platform::windows);

static_assert(th::windowsBuildExcludesFromCapture(10, 0, 19041));
static_assert(!th::windowsBuildExcludesFromCapture(10, 0, 18363));

constexpr bool keyEvent(const INPUT& input, WORD virtualKey, DWORD flags) {
    return input.type == INPUT_KEYBOARD && input.ki.wVk == virtualKey && input.ki.wScan == 0 &&
           input.ki.dwFlags == flags && input.ki.time == 0 && input.ki.dwExtraInfo == 0;
}
constexpr auto kChord = th::pasteKeystroke();
static_assert(keyEvent(kChord[0], 0x11, 0));
static_assert(keyEvent(kChord[1], 0x56, 0));
static_assert(keyEvent(kChord[2], 0x56, KEYEVENTF_KEYUP));
static_assert(keyEvent(kChord[3], 0x11, KEYEVENTF_KEYUP));

int main(int argc, char** argv) {
    const th::ProcessStart process(argc, argv);
    tarvex::quitOnTerminationSignals();
    const th::NativeBackendSet backends = th::nativeBackendSet();
    const bool complete = backends.captureProtection && backends.textInsertion &&
                          backends.nativeAcrylic && backends.decorateWindow &&
                          backends.redecorationTarget && backends.loopbackDevice &&
                          backends.hotkeyGrabber;
    const auto consent = tarvex::readRegistryString(L"HKEY_CURRENT_USER\\Software", L"Value");
    const auto settings = tarvex::systemSettingsAddress("microphone", tarvex::kThisPlatform);

    th::attachParentConsole();
    th::ComApartment apartment;
    const auto arguments = th::commandLineArgumentsUtf8();
    const auto wide = th::utf8ToUtf16("x");
    const auto narrow = th::utf16ToUtf8(wide);

    std::unique_ptr<th::CaptureProtectionBackend> capture =
        std::make_unique<th::WinCaptureProtectionBackend>();
    capture->setDisplayAffinity(0, th::kAffinityExcludeFromCapture);
    const auto affinity = capture->displayAffinity(0);
    const bool canExclude = capture->canExcludeFromCapture();

    std::unique_ptr<tarvex::HotkeyGrabber> hotkeys = std::make_unique<tarvex::WinHotkeyGrabber>();
    const tarvex::KeyChord chord{0x0007000B, true, true, false, false};
    const bool noRepeat = (tarvex::WinHotkeyGrabber::modifierFlags(chord) & MOD_NOREPEAT) != 0;
    const std::string refusal = hotkeys->grab(1, chord);
    MSG hotkeyMessage{};
    hotkeyMessage.message = WM_HOTKEY;
    hotkeyMessage.wParam = 1;
    const auto pressed = hotkeys->pressedHotkey("windows_dispatcher_MSG", &hotkeyMessage);
    hotkeys->ungrab(1);

    std::unique_ptr<th::TextInsertionBackend> insertion =
        std::make_unique<th::WinTextInsertionBackend>();
    insertion->ensureForegroundTracking();
    insertion->pasteText(0, narrow, [](bool) {});

    const bool acrylic = th::enableAcrylicBackdrop(0, 0x88FFFFFFu);
    th::applyTitleBarTheme(0);
    MSG message{};
    const auto themeTarget = th::themeChangeTarget(&message);

    std::unique_ptr<th::LoopbackDevice> loopback = std::make_unique<th::WasapiLoopbackDevice>();
    th::LoopbackFormat mixFormat;
    std::uint32_t pending = 0;
    th::LoopbackPacket packet;
    if (!loopback->openMixFormat(mixFormat) && !loopback->startStream() &&
        !loopback->nextPacketSize(pending) && pending && !loopback->readPacket(packet))
        loopback->releasePacket(packet.frames);
    loopback->close();
    return complete && consent && settings && !process.arguments().empty() &&
                   apartment.initialized() && acrylic && !themeTarget && affinity &&
                   !arguments.empty() && canExclude && noRepeat && refusal.empty() && pressed
               ? 0
               : 1;
}
