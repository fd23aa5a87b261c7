#pragma once

// A small case runner for the Windows test program (gtest has no mingw-w64 build here): one case
// per process run, a line per check, and the exit code as the verdict.

#include <string>
#include <vector>

namespace tarvex::wine_tests {

class Checks {
public:
    // A behaviour the case needs; a failure fails the case.
    bool expect(bool ok, const std::string& what);
    // The behaviour the case exists for when Wine is known to lack it: its failure is the
    // expected outcome, its success means Wine has caught up.
    bool gap(bool ok, const std::string& what);

    bool anyExpectFailed() const { return expectFailures_ > 0; }
    int gapChecks() const { return gapChecks_; }
    bool anyGapFailed() const { return gapFailures_ > 0; }

private:
    int expectFailures_ = 0;
    int gapChecks_ = 0;
    int gapFailures_ = 0;
};

struct Case {
    const char* name;
    void (*run)(Checks&);
    // What Wine 8.0 lacks for this case to pass, or null for a case that must pass.
    const char* missingInWine = nullptr;
};

std::vector<Case> textInsertionCases();
std::vector<Case> hotkeyCases();
std::vector<Case> captureProtectionCases();
std::vector<Case> wasapiCases();
std::vector<Case> processStartCases();

// Runs the case and prints its verdict; 0 when it passed or failed as expected.
int runCase(const Case& c);

}  // namespace tarvex::wine_tests
