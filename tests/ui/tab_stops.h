#pragma once

// The controls that Tab visits in a window, in order, starting from the focus it has now.

#include "tests/support/await.h"

#include <QApplication>
#include <QList>
#include <QTest>
#include <QWidget>

namespace tarvex::test {

inline QList<QWidget*> tabStops(int limit = 60) {
    QList<QWidget*> seen;
    for (int i = 0; i < limit; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from) break;
        QTest::keyClick(from, Qt::Key_Tab);
        drainEvents();
        QWidget* to = QApplication::focusWidget();
        if (!to || seen.contains(to)) break;
        seen << to;
    }
    return seen;
}

}  // namespace tarvex::test
