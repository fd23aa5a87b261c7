#pragma once

// Running X tools from a test while the test's own event loop keeps serving X events.

#include "tests/support/await.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tarvex::test {

inline QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    runUntil([&] { return p.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline void xdotool(const QStringList& args) {
    runTool(QStringLiteral("xdotool"), args);
}

// Whether `xset q` reports the lock LED ("Caps Lock" or "Num Lock") lit.
inline bool lockIsOn(const QString& name) {
    const QString state = runTool(QStringLiteral("xset"), {QStringLiteral("q")});
    const int at = state.indexOf(name + QStringLiteral(":"));
    return at >= 0 && state.mid(at + name.size() + 1, 6).trimmed().startsWith("on");
}

}  // namespace tarvex::test
