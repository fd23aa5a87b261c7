#include "host/windows/wine_tests/harness.h"

#include <cstdio>
#include <exception>

namespace tarvex::wine_tests {

bool Checks::expect(bool ok, const std::string& what) {
    std::printf("  %s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok) ++expectFailures_;
    return ok;
}

bool Checks::gap(bool ok, const std::string& what) {
    std::printf("  %s: %s\n", ok ? "ok" : "not met", what.c_str());
    std::fflush(stdout);
    ++gapChecks_;
    if (!ok) ++gapFailures_;
    return ok;
}

int runCase(const Case& c) {
    std::printf("case %s\n", c.name);
    std::fflush(stdout);
    Checks checks;
    try {
        c.run(checks);
    } catch (const std::exception& error) {
        checks.expect(false, std::string("threw: ") + error.what());
    }
    if (checks.anyExpectFailed()) {
        std::printf("FAIL %s\n", c.name);
        return 1;
    }
    if (c.missingInWine == nullptr) {
        if (checks.gapChecks() > 0 && checks.anyGapFailed()) {
            std::printf("FAIL %s\n", c.name);
            return 1;
        }
        std::printf("PASS %s\n", c.name);
        return 0;
    }
    if (checks.gapChecks() == 0) {
        std::printf("FAIL %s: the case checks nothing of what Wine lacks\n", c.name);
        return 1;
    }
    if (!checks.anyGapFailed()) {
        std::printf(
            "FAIL %s: unexpected pass: Wine now supports %s, move it to the passing cases\n",
            c.name, c.missingInWine);
        return 1;
    }
    std::printf("expected failure %s: Wine lacks %s\n", c.name, c.missingInWine);
    return 0;
}

}  // namespace tarvex::wine_tests
