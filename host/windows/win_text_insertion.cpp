#include "host/windows/win_text_insertion.h"

#include <climits>
#include <cstring>

namespace tarvex::host {

namespace {

// Process-wide and touched only on the UI thread: out-of-context WinEvents are delivered through
// the installing thread's message loop, so no lock is needed.
HWND lastForeignForeground = nullptr;
bool foregroundHookInstalled = false;

bool belongsToOwnProcess(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId == GetCurrentProcessId();
}

void CALLBACK onForegroundChanged(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD) {
    if (window != nullptr && !belongsToOwnProcess(window)) {
        lastForeignForeground = window;
    }
}

// When our own window is in front (the user just clicked it), the paste belongs to the window
// the user came from.
HWND pasteTarget() {
    HWND target = GetForegroundWindow();
    if ((target == nullptr || belongsToOwnProcess(target)) && lastForeignForeground != nullptr &&
        IsWindow(lastForeignForeground)) {
        target = lastForeignForeground;
    }
    return target;
}

bool putOnClipboard(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) {
        return false;
    }
    const auto fail = [](HGLOBAL memory) {
        if (memory != nullptr) {
            GlobalFree(memory);
        }
        CloseClipboard();
        return false;
    };
    if (!EmptyClipboard()) {
        return fail(nullptr);
    }
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return fail(nullptr);
    }
    void* locked = GlobalLock(memory);
    if (locked == nullptr) {
        return fail(memory);
    }
    // c_str() carries the terminating NUL that CF_UNICODETEXT requires.
    std::memcpy(locked, text.c_str(), bytes);
    GlobalUnlock(memory);
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        return fail(memory);
    }
    // The clipboard owns the memory from here on.
    CloseClipboard();
    return true;
}

}  // namespace

std::wstring utf8ToUtf16(const std::string& utf8) {
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int inputLength = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inputLength, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring utf16(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inputLength, utf16.data(), length) != length) {
        return {};
    }
    return utf16;
}

void WinTextInsertionBackend::ensureForegroundTracking() {
    if (foregroundHookInstalled) {
        return;
    }
    // Lives as long as the process; a failed install is retried on the next call.
    foregroundHookInstalled =
        SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                        onForegroundChanged, 0, 0,
                        WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS) != nullptr;
}

void WinTextInsertionBackend::pasteText(NativeWindow boundWindow, const std::string& utf8Text,
                                        std::function<void(bool)> done) {
    const auto finish = [&done](bool pasted) {
        if (done) {
            done(pasted);
        }
    };

    HWND target = pasteTarget();
    if (target == nullptr || !IsWindow(target)) {
        return finish(false);
    }

    const std::wstring text = utf8ToUtf16(utf8Text);
    if (text.empty()) {
        return finish(false);
    }

    HWND bound = reinterpret_cast<HWND>(boundWindow);
    if (!putOnClipboard(bound, text)) {
        return finish(false);
    }

    // Minimising first hands activation away from us, which lets the target come forward.
    ShowWindow(bound, SW_MINIMIZE);
    SetForegroundWindow(target);
    Sleep(static_cast<DWORD>(kPasteActivationDelay.count()));

    std::array<INPUT, 4> keystroke = pasteKeystroke();
    const UINT sent =
        SendInput(static_cast<UINT>(keystroke.size()), keystroke.data(), sizeof(INPUT));
    finish(sent == keystroke.size());
}

}  // namespace tarvex::host
