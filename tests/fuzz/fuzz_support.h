#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tarvex::fuzz {

// A broken invariant: libFuzzer reports the abort as a crash and keeps the input.
[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n%s\n", what,
                 detail.left(2000).toLocal8Bit().constData());
    std::abort();
}

#define TARVEX_FUZZ_CHECK(condition, ...)                                  \
    do {                                                                   \
        if (!(condition)) ::tarvex::fuzz::fail(#condition, ##__VA_ARGS__); \
    } while (false)

// One application object for the whole run; Qt wants it before sockets, timers and events.
// The product's warnings about refused input would be written for nearly every input and slow
// the run down; critical messages still show.
template <typename App = QCoreApplication>
App& application() {
    static int argc = 1;
    static char name[] = "tarvex-fuzz";
    static char* argv[] = {name, nullptr};
    static App* app = [] {
        QLoggingCategory::setFilterRules(
            QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        return new App(argc, argv);
    }();
    return *app;
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Inputs that carry several messages hold one per line: the seeds stay readable, and compact
// JSON, the only kind the peers send, never contains a raw line break.
inline std::vector<QByteArray> lines(const std::uint8_t* data, std::size_t size) {
    std::vector<QByteArray> out;
    for (const QByteArray& line : bytes(data, size).split('\n')) out.push_back(line);
    return out;
}

}  // namespace tarvex::fuzz
