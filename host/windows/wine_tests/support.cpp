#include "host/windows/wine_tests/support.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarvex::wine_tests {

std::wstring uniqueName(const std::wstring& purpose) {
    return L"Local\\tarvex-wine-tests-" + std::to_wstring(GetCurrentProcessId()) + L"-" + purpose;
}

NamedEvent::NamedEvent(const std::wstring& name)
    : handle_(CreateEventW(nullptr, TRUE, FALSE, name.c_str())) {}

NamedEvent::~NamedEvent() {
    if (handle_) CloseHandle(handle_);
}

void NamedEvent::set() {
    if (handle_) SetEvent(handle_);
}

bool NamedEvent::isSet() const {
    return handle_ && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
}

HelperProcess::HelperProcess(const std::wstring& arguments) {
    std::vector<wchar_t> path(MAX_PATH * 4);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0 || length >= path.size()) return;
    std::wstring commandLine = L"\"" + std::wstring(path.data(), length) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return;
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
}

HelperProcess::~HelperProcess() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, kWaitMs);
    }
    CloseHandle(process_);
}

std::optional<DWORD> HelperProcess::waitForExit(DWORD timeoutMs) {
    if (!process_) return std::nullopt;
    bool ended = false;
    // Keeps this thread's windows answering while the helper runs.
    pumpUntil([&] { return ended = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, timeoutMs);
    if (!ended) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return std::nullopt;
    return code;
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs,
               const std::function<void(const MSG&)>& onMessage) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (onMessage) onMessage(message);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::min<ULONGLONG>(deadline - now, 20)),
                                  QS_ALLINPUT);
    }
}

HWND createTopWindow(const wchar_t* title) {
    static const ATOM windowClass = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = L"TarvexWineTestWindow";
        description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        return RegisterClassW(&description);
    }();
    if (windowClass == 0) return nullptr;
    return CreateWindowExW(0, L"TarvexWineTestWindow", title, WS_OVERLAPPEDWINDOW, 100, 100, 480,
                           240, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

bool bringToFront(HWND window) {
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    return pumpUntil([&] { return GetForegroundWindow() == window; }, kWaitMs);
}

DWORD processOf(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

bool startHostProgram(const std::wstring& commandLine) {
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
    return true;
}

std::optional<std::wstring> windowText(HWND window) {
    std::vector<wchar_t> buffer(4096);
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), LPARAM(buffer.data()),
                             SMTO_ABORTIFHUNG, 2000, &copied))
        return std::nullopt;
    return std::wstring(buffer.data(), std::size_t(copied));
}

std::string codeUnits(const std::wstring& text) {
    std::string out;
    char unit[8];
    for (const wchar_t c : text) {
        std::snprintf(unit, sizeof(unit), "%s%04X", out.empty() ? "" : " ", unsigned(c));
        out += unit;
    }
    return out.empty() ? "(empty)" : out;
}

}  // namespace tarvex::wine_tests
