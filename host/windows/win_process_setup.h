#pragma once

#include <string>
#include <vector>

namespace tarvex::host {

// Lets the GUI-subsystem executable print to the console it was started from. Under a debugger
// without a parent console, a fresh console is opened instead.
void attachParentConsole();

// The calling thread's single-threaded COM apartment for as long as the object lives.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // False when COM was already initialised on this thread in a different concurrency model.
    bool initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

// The command-line arguments after the program path, as UTF-8. An argument that is not valid
// UTF-16 becomes an empty string so positions are kept.
std::vector<std::string> commandLineArgumentsUtf8();

// UTF-8 form of `utf16`; empty when it is empty or holds an unpaired surrogate.
std::string utf16ToUtf8(const std::wstring& utf16);

}  // namespace tarvex::host
