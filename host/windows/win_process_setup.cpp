#include "host/windows/win_process_setup.h"

#include "host/windows/windows_api.h"

#include <objbase.h>
#include <shellapi.h>

#include <io.h>
#include <climits>
#include <cstdio>
#include <ios>
#include <memory>

namespace tarvex::host {

namespace {

struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

bool reopenOnConsole(std::FILE* stream) {
    std::FILE* reopened = nullptr;
    return freopen_s(&reopened, "CONOUT$", "w", stream) == 0 && reopened != nullptr;
}

}  // namespace

void attachParentConsole() {
    // Started from a console: the runtime's streams already reach it.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // Only a debugging session gets a console of its own.
    if (!IsDebuggerPresent() || !AllocConsole()) return;
    // The C runtime bound stdout/stderr at startup, before this console existed.
    const bool outReopened = reopenOnConsole(stdout);
    const bool errReopened = reopenOnConsole(stderr);
    if (outReopened && !errReopened) {
        _dup2(_fileno(stdout), _fileno(stderr));
    } else if (!outReopened && errReopened) {
        _dup2(_fileno(stderr), _fileno(stdout));
    }
    // Keeps std::cout / std::cerr in step with the reopened C streams.
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment()
    : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    // S_FALSE (already initialised the same way) also counts and needs its matching call.
    if (initialized_) {
        CoUninitialize();
    }
}

std::string utf16ToUtf8(const std::wstring& utf16) {
    if (utf16.empty() || utf16.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int inputLength = static_cast<int>(utf16.size());
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), inputLength,
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), inputLength, utf8.data(),
                            length, nullptr, nullptr) != length) {
        return {};
    }
    return utf8;
}

std::vector<std::string> commandLineArgumentsUtf8() {
    int argc = 0;
    const std::unique_ptr<LPWSTR[], LocalFreeDeleter> argv(
        CommandLineToArgvW(GetCommandLineW(), &argc));
    if (!argv) {
        return {};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(utf16ToUtf8(argv[i]));
    }
    return arguments;
}

}  // namespace tarvex::host
