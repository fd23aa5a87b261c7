#pragma once

// Plain C++ only: the Windows definition is compile-checked without Qt.

#include <memory>
#include <string>
#include <vector>

namespace tarvex::host {

// The process-wide set-up that comes before the application object and lasts as long as the
// program: on Windows the parent's console and the UI thread's COM apartment.
class ProcessStart {
public:
    // Reads the arguments. Elsewhere than on Windows it then hides sign-in tokens in argv, where
    // other local users could read them.
    ProcessStart(int argc, char** argv);
    ~ProcessStart();
    ProcessStart(const ProcessStart&) = delete;
    ProcessStart& operator=(const ProcessStart&) = delete;

    // The command-line arguments after the program path, as UTF-8 (on Windows from the wide
    // command line, split by the system's rules).
    const std::vector<std::string>& arguments() const { return arguments_; }

private:
    std::vector<std::string> arguments_;
    // What must stay alive until the program ends (the COM apartment on Windows).
    std::shared_ptr<void> held_;
};

}  // namespace tarvex::host
