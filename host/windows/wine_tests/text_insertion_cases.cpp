// Clipboard + Ctrl+V into another process's edit control, through the desktop program's backend.
#include "host/windows/win_process_setup.h"
#include "host/windows/win_text_insertion.h"
#include "host/windows/wine_tests/harness.h"
#include "host/windows/wine_tests/helpers.h"
#include "host/windows/wine_tests/support.h"

#include <memory>

namespace tarvex::wine_tests {

namespace th = tarvex::host;

namespace {

// What a dictation produces, outside the BMP included: surrogate pairs must survive both the
// clipboard and the keystroke path.
struct Sample {
    const char* label;
    const char* utf8;
};
constexpr Sample kSamples[] = {
    {"ASCII", "Hello, world"},
    {"Cyrillic, CJK, emoji and a musical symbol outside the BMP",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC "
     "\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E caf\x65\xCC\x81"},
};

std::optional<std::wstring> clipboardText() {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::wstring> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = std::wstring(locked);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The edit control of the helper's window, once that window is in front.
struct EditTarget {
    NamedEvent ready{uniqueName(L"edit-ready")};
    NamedEvent quit{uniqueName(L"edit-quit")};
    std::unique_ptr<HelperProcess> process;
    HWND top = nullptr;
    HWND edit = nullptr;

    bool start(Checks& checks) {
        process = std::make_unique<HelperProcess>(L"--edit-target " + uniqueName(L"edit-ready") +
                                                  L" " + uniqueName(L"edit-quit"));
        if (!checks.expect(process->started(), "the second process starts")) return false;
        if (!checks.expect(pumpUntil([&] { return ready.isSet(); }, kWaitMs),
                           "its edit control has the focus in front"))
            return false;
        top = GetForegroundWindow();
        if (!checks.expect(top && processOf(top) == process->id(),
                           "the foreground window is the second process's"))
            return false;
        edit = FindWindowExW(top, nullptr, L"Edit", nullptr);
        return checks.expect(edit != nullptr, "the edit control is found");
    }

    ~EditTarget() {
        quit.set();
        if (process) process->waitForExit(kWaitMs);
    }
};

bool pasteAndWait(Checks& checks, th::WinTextInsertionBackend& backend, HWND bound,
                  const std::string& utf8, HWND edit, DWORD timeoutMs = kWaitMs) {
    bool finished = false;
    bool pasted = false;
    backend.pasteText(reinterpret_cast<th::NativeWindow>(bound), utf8, [&](bool ok) {
        finished = true;
        pasted = ok;
    });
    checks.expect(finished && pasted, "the backend reports the paste sent");
    const std::wstring expected = th::utf8ToUtf16(utf8);
    std::wstring arrived;
    pumpUntil(
        [&] {
            arrived = windowText(edit).value_or(L"");
            return arrived == expected;
        },
        timeoutMs);
    return arrived == expected;
}

void pasteIntoProcessInFront(Checks& checks) {
    th::WinTextInsertionBackend backend;
    backend.ensureForegroundTracking();
    EditTarget target;
    if (!target.start(checks)) return;
    HWND own = createTopWindow(L"tarvex wine test: own window");
    for (const Sample& sample : kSamples) {
        SendMessageTimeoutW(target.edit, WM_SETTEXT, 0, LPARAM(L""), SMTO_ABORTIFHUNG, 2000,
                            nullptr);
        const std::string utf8 = sample.utf8;
        const std::wstring expected = th::utf8ToUtf16(utf8);
        const bool arrived = pasteAndWait(checks, backend, own, utf8, target.edit);
        checks.expect(arrived, std::string(sample.label) + ": the edit control holds exactly " +
                                   codeUnits(expected) + ", it holds " +
                                   codeUnits(windowText(target.edit).value_or(L"")));
        const auto clipboard = clipboardText();
        checks.expect(clipboard == expected,
                      std::string(sample.label) + ": the clipboard holds the same code units");
        checks.expect(clipboard && th::utf16ToUtf8(*clipboard) == utf8,
                      std::string(sample.label) + ": the clipboard text reads back as the UTF-8");
    }
    DestroyWindow(own);
}

// The user clicked our window, so the paste belongs to the window in front before it; only the
// foreground-change events tell which that was.
void pasteAfterOwnWindowCameForward(Checks& checks) {
    th::WinTextInsertionBackend backend;
    backend.ensureForegroundTracking();
    EditTarget target;
    if (!target.start(checks)) return;
    // Out-of-context events arrive through this thread's queue.
    pumpUntil([] { return false; }, 200);
    HWND own = createTopWindow(L"tarvex wine test: own window");
    if (!checks.expect(bringToFront(own), "our window comes in front")) return;
    const std::string utf8 = kSamples[1].utf8;
    // Where the paste works it lands within the activation delay; Wine's miss is not worth the
    // full deadline.
    const bool arrived = pasteAndWait(checks, backend, own, utf8, target.edit, 3000);
    checks.gap(arrived, "the text arrives in the window that was in front before ours");
    DestroyWindow(own);
}

}  // namespace

int runEditTarget(const std::wstring& ready, const std::wstring& quit) {
    NamedEvent readyEvent(ready);
    NamedEvent quitEvent(quit);
    HWND top = createTopWindow(L"tarvex wine test: edit target");
    HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10,
                                440, 30, top, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!top || !edit) return 2;
    if (!bringToFront(top)) return 3;
    SetFocus(edit);
    if (!pumpUntil([&] { return GetFocus() == edit; }, kWaitMs)) return 4;
    readyEvent.set();
    pumpUntil([&] { return quitEvent.isSet(); }, 6 * kWaitMs);
    DestroyWindow(top);
    return 0;
}

std::vector<Case> textInsertionCases() {
    return {
        {"text_insertion.paste_into_process_in_front", pasteIntoProcessInFront},
        {"text_insertion.paste_after_own_window_came_forward", pasteAfterOwnWindowCameForward,
         "foreground-change events (EVENT_SYSTEM_FOREGROUND)"},
    };
}

}  // namespace tarvex::wine_tests
