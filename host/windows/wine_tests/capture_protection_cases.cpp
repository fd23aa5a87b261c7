// Display affinity and the build-number decision of the desktop program's capture protection.
#include "host/windows/win_capture_protection.h"
#include "host/windows/win_process_setup.h"
#include "host/windows/wine_tests/harness.h"
#include "host/windows/wine_tests/helpers.h"
#include "host/windows/wine_tests/support.h"

#include <cstdio>
#include <vector>

namespace tarvex::wine_tests {

namespace th = tarvex::host;

namespace {

// Where Wine's ntdll reads the version it reports at process start.
constexpr const wchar_t* kVersionKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion";

std::optional<std::wstring> readVersionValue(const wchar_t* name) {
    wchar_t buffer[64];
    DWORD bytes = sizeof(buffer);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kVersionKey, name, RRF_RT_REG_SZ, nullptr, buffer,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

bool writeVersionValue(const wchar_t* name, const std::optional<std::wstring>& value) {
    if (!value) return RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kVersionKey, name) == ERROR_SUCCESS;
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kVersionKey, name, REG_SZ, value->c_str(),
                           DWORD((value->size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The prefix's version as it was, put back when the case ends.
struct SavedVersion {
    std::optional<std::wstring> version = readVersionValue(L"CurrentVersion");
    std::optional<std::wstring> build = readVersionValue(L"CurrentBuildNumber");
    ~SavedVersion() {
        writeVersionValue(L"CurrentVersion", version);
        writeVersionValue(L"CurrentBuildNumber", build);
    }
};

void buildNumberDecides(Checks& checks) {
    struct Row {
        const wchar_t* version;
        const wchar_t* build;
        bool excludes;
    };
    // Windows 10 2004 is the first that keeps a window out of capture.
    constexpr Row rows[] = {
        {L"10.0", L"19041", true}, {L"10.0", L"19040", false}, {L"10.0", L"18363", false},
        {L"10.0", L"22631", true}, {L"6.1", L"7601", false},
    };
    SavedVersion saved;
    for (const Row& row : rows) {
        const std::string label =
            "version " + th::utf16ToUtf8(row.version) + " build " + th::utf16ToUtf8(row.build);
        if (!checks.expect(writeVersionValue(L"CurrentVersion", std::wstring(row.version)) &&
                               writeVersionValue(L"CurrentBuildNumber", std::wstring(row.build)),
                           label + ": written to the registry"))
            continue;
        // The version is read once per process, so each row asks a fresh one.
        HelperProcess decision(L"--capture-decision " + std::wstring(row.version) + L"." +
                               std::wstring(row.build));
        const std::optional<DWORD> code = decision.waitForExit(kWaitMs);
        checks.expect(code && *code != 2, label + ": the system reports that version");
        checks.expect(code == DWORD(row.excludes ? 1 : 0),
                      label + (row.excludes ? ": can exclude from capture"
                                            : ": cannot exclude from capture"));
    }
}

// Protection counts only when the platform can do it and the window reads the affinity back.
void refusedAffinityIsNotProtected(Checks& checks) {
    th::WinCaptureProtectionBackend backend;
    HWND window = createTopWindow(L"tarvex wine test: capture protection");
    if (!checks.expect(window != nullptr, "a window is created")) return;
    const auto native = reinterpret_cast<th::NativeWindow>(window);
    const bool accepted = backend.setDisplayAffinity(native, th::kAffinityExcludeFromCapture);
    const std::optional<std::uint32_t> readBack = backend.displayAffinity(native);
    checks.expect(readBack.has_value(), "the window's affinity reads back");
    checks.expect(th::exclusionInForce(true, readBack) == accepted,
                  accepted ? "an accepted exclusion counts as protected"
                           : "a refused exclusion counts as not protected");

    checks.expect(!backend.setDisplayAffinity(0, th::kAffinityExcludeFromCapture),
                  "no window: the exclusion is refused");
    checks.expect(!backend.displayAffinity(0).has_value(), "no window: nothing reads back");
    checks.expect(!th::exclusionInForce(true, backend.displayAffinity(0)),
                  "no window: not protected");
    DestroyWindow(window);
}

void affinityTakesEffect(Checks& checks) {
    th::WinCaptureProtectionBackend backend;
    HWND window = createTopWindow(L"tarvex wine test: capture protection");
    if (!checks.expect(window != nullptr, "a window is created")) return;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    const auto native = reinterpret_cast<th::NativeWindow>(window);
    const bool accepted = backend.setDisplayAffinity(native, th::kAffinityExcludeFromCapture);
    checks.gap(accepted, "the exclusion is accepted");
    checks.gap(backend.displayAffinity(native) == th::kAffinityExcludeFromCapture,
               "the window reads the exclusion back");
    DestroyWindow(window);
}

}  // namespace

int runCaptureDecision() {
    using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
    const FARPROC proc = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
    if (proc == nullptr) return 2;
    RTL_OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(proc))(&version);
    std::printf("  system version %lu.%lu.%lu\n", version.dwMajorVersion, version.dwMinorVersion,
                version.dwBuildNumber);
    // The parent names the version it wrote; a prefix that ignores it is no test of the decision.
    const std::wstring wanted = GetCommandLineW();
    const std::wstring seen = std::to_wstring(version.dwMajorVersion) + L"." +
                              std::to_wstring(version.dwMinorVersion) + L"." +
                              std::to_wstring(version.dwBuildNumber);
    if (wanted.size() < seen.size() ||
        wanted.compare(wanted.size() - seen.size(), seen.size(), seen) != 0)
        return 2;
    th::WinCaptureProtectionBackend backend;
    return backend.canExcludeFromCapture() ? 1 : 0;
}

std::vector<Case> captureProtectionCases() {
    return {
        {"capture_protection.build_number_decides", buildNumberDecides},
        {"capture_protection.refused_affinity_is_not_protected", refusedAffinityIsNotProtected},
        {"capture_protection.affinity_takes_effect", affinityTakesEffect,
         "SetWindowDisplayAffinity / GetWindowDisplayAffinity"},
    };
}

}  // namespace tarvex::wine_tests
