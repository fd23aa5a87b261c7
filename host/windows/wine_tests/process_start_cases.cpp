// The wide command line read by the desktop program's process set-up.
#include "host/start/process_start.h"
#include "host/windows/win_process_setup.h"
#include "host/windows/wine_tests/harness.h"
#include "host/windows/wine_tests/helpers.h"
#include "host/windows/wine_tests/support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvex::wine_tests {

namespace th = tarvex::host;

namespace {

constexpr const wchar_t* kOutVariable = L"TARVEX_WINE_ARGUMENTS_OUT";

std::string hex(const std::string& bytes) {
    std::string out;
    char pair[3];
    for (const unsigned char c : bytes) {
        std::snprintf(pair, sizeof(pair), "%02x", c);
        out += pair;
    }
    return out;
}

void wideArgumentsArriveAsUtf8(Checks& checks) {
    struct Argument {
        const wchar_t* onCommandLine;  // as the parent writes it, quoting included
        std::string arrives;           // UTF-8
    };
    const Argument arguments[] = {
        {L"plain", "plain"},
        {L"\"\x041F\x0440\x0438\x0432\x0435\x0442 \x043C\x0438\x0440\"",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80"},
        {L"\x65E5\x672C\x8A9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {L"\xD83D\xDE00\xD834\xDD1E", "\xF0\x9F\x98\x80\xF0\x9D\x84\x9E"},
        {L"--token=\"a b\\\"c\"", "--token=a b\"c"},
        {L"\"\"", ""},
        {L"C:\\Users\\\x00C9lodie\\", "C:\\Users\\\xC3\x89lodie\\"},
        // An unpaired surrogate cannot become UTF-8: an empty argument keeps the positions.
        {L"\xD800x", ""},
        {L"last", "last"},
    };
    std::wstring commandLine = L"--report-arguments";
    for (const Argument& argument : arguments)
        commandLine += L" " + std::wstring(argument.onCommandLine);

    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    const std::wstring outPath = std::wstring(temp, length) + L"tarvex-wine-arguments-" +
                                 std::to_wstring(GetCurrentProcessId()) + L".txt";
    SetEnvironmentVariableW(kOutVariable, outPath.c_str());
    HelperProcess child(commandLine);
    const std::optional<DWORD> code = child.waitForExit(kWaitMs);
    if (!checks.expect(code == 0u, "the second process reports its arguments")) return;

    std::ifstream in{std::filesystem::path(outPath)};
    std::vector<std::string> reported;
    for (std::string line; std::getline(in, line);) reported.push_back(line);
    in.close();
    DeleteFileW(outPath.c_str());

    // The helper's own role comes first.
    checks.expect(!reported.empty() && reported[0] == hex("--report-arguments"),
                  "the program path is not among the arguments");
    checks.expect(reported.size() == std::size(arguments) + 1,
                  std::to_string(std::size(arguments)) + " arguments after the role, got " +
                      std::to_string(reported.empty() ? 0 : reported.size() - 1));
    for (std::size_t i = 0; i < std::size(arguments); ++i) {
        const std::string wanted = hex(arguments[i].arrives);
        const std::string got = i + 1 < reported.size() ? reported[i + 1] : "(missing)";
        checks.expect(got == wanted, "argument " + std::to_string(i + 1) + " arrives as \"" +
                                         wanted + "\", got \"" + got + "\"");
    }
}

}  // namespace

int runArgumentsReport(int argc, char** argv) {
    const th::ProcessStart start(argc, argv);
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(kOutVariable, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    std::ofstream out(std::filesystem::path(std::wstring(path, length)));
    for (const std::string& argument : start.arguments()) out << hex(argument) << "\n";
    return out.good() ? 0 : 3;
}

std::vector<Case> processStartCases() {
    return {
        {"process_start.wide_arguments_arrive_as_utf8", wideArgumentsArriveAsUtf8},
    };
}

}  // namespace tarvex::wine_tests
