#pragma once

// The second process some cases need: this program started again in a helper role.

#include <string>

namespace tarvex::wine_tests {

// A window with an edit control in front of everything; sets `ready` once the edit has the
// keyboard focus and runs until `quit` is set.
int runEditTarget(const std::wstring& ready, const std::wstring& quit);
// Holds a hotkey registered the plain way another program would, from `ready` until `quit`.
int runHotkeyHolder(unsigned modifiers, unsigned virtualKey, const std::wstring& ready,
                    const std::wstring& quit);
// Prints the system version and exits with 1 when the backend says this system can keep a
// window out of capture, 0 when not.
int runCaptureDecision();
// Writes the arguments the process set-up read, one hex-encoded UTF-8 argument a line, to the
// file named by the TARVEX_WINE_ARGUMENTS_OUT environment variable.
int runArgumentsReport(int argc, char** argv);

}  // namespace tarvex::wine_tests
