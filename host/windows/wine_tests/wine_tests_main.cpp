// The Windows backends run for real: `tarvex_wine_tests <case>` runs one case, `--list` names
// them all. The helper roles are this program started again by a case.
#include "host/windows/wine_tests/harness.h"
#include "host/windows/wine_tests/helpers.h"
#include "host/windows/wine_tests/support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace tw = tarvex::wine_tests;

namespace {

std::vector<tw::Case> allCases() {
    std::vector<tw::Case> cases;
    for (auto group : {tw::textInsertionCases, tw::hotkeyCases, tw::captureProtectionCases,
                       tw::wasapiCases, tw::processStartCases}) {
        const std::vector<tw::Case> more = group();
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

std::wstring wide(const char* ascii) {
    return std::wstring(ascii, ascii + std::strlen(ascii));
}

// A case that hangs fails with a line of its own before the ctest timeout kills it silently.
void startWatchdog(const char* name) {
    std::thread([name] {
        Sleep(6 * tw::kWaitMs);
        std::printf("FAIL %s: still running after %lu s\n", name, 6 * tw::kWaitMs / 1000);
        std::fflush(stdout);
        ExitProcess(1);
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "--edit-target" && argc == 4)
        return tw::runEditTarget(wide(argv[2]), wide(argv[3]));
    if (role == "--hold-hotkey" && argc == 6)
        return tw::runHotkeyHolder(unsigned(std::strtoul(argv[2], nullptr, 10)),
                                   unsigned(std::strtoul(argv[3], nullptr, 10)), wide(argv[4]),
                                   wide(argv[5]));
    if (role == "--capture-decision") return tw::runCaptureDecision();
    if (role == "--report-arguments") return tw::runArgumentsReport(argc, argv);

    const std::vector<tw::Case> cases = allCases();
    if (role == "--list") {
        for (const tw::Case& c : cases)
            std::printf("%s%s\n", c.name, c.missingInWine ? " (expected failure)" : "");
        return 0;
    }
    for (const tw::Case& c : cases) {
        if (role == c.name) {
            startWatchdog(c.name);
            return tw::runCase(c);
        }
    }
    std::fprintf(stderr, "usage: tarvex_wine_tests --list | <case>; no case \"%s\"\n",
                 role.c_str());
    return 2;
}
