#pragma once

// What the cases share: this program started again as a helper process, named events between
// the two, top-level windows, a message pump with a deadline and the X tools of the host.

#include "host/windows/windows_api.h"

#include <functional>
#include <optional>
#include <string>

namespace tarvex::wine_tests {

// The deadline of every wait: far longer than anything takes under Wine, short enough that a
// hang fails the case instead of the ctest timeout.
inline constexpr DWORD kWaitMs = 10000;

// A name for a named kernel object that no other run of this program uses.
std::wstring uniqueName(const std::wstring& purpose);

// A manual-reset event shared with a helper process by name.
class NamedEvent {
public:
    explicit NamedEvent(const std::wstring& name);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    void set();
    bool isSet() const;
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// This program started again with `arguments` after its own path; ended when the object goes.
class HelperProcess {
public:
    explicit HelperProcess(const std::wstring& arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD id() const { return id_; }
    // The exit code, or nothing when the process did not end in time.
    std::optional<DWORD> waitForExit(DWORD timeoutMs);

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Dispatches the thread's messages until `done` holds or the time is up; `onMessage` sees every
// message first. Whether `done` held.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs,
               const std::function<void(const MSG&)>& onMessage = {});

// A plain visible-when-shown top-level window of this process.
HWND createTopWindow(const wchar_t* title);
// Shows the window and waits until it is the foreground window.
bool bringToFront(HWND window);

DWORD processOf(HWND window);

// Starts a program of the host system (Wine starts Unix executables too); does not wait.
bool startHostProgram(const std::wstring& commandLine);

// WM_GETTEXT across processes (the text of another process's edit control).
std::optional<std::wstring> windowText(HWND window);

// For the check lines: the UTF-16 code units in hex.
std::string codeUnits(const std::wstring& text);

}  // namespace tarvex::wine_tests
