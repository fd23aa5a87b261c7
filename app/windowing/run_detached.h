#pragma once

#include <qcoro/qcorotask.h>

namespace tarvex {

// Runs a task that nobody awaits, leaving a log line when it fails.
QCoro::Task<> runDetached(QCoro::Task<> task, const char* what);

}  // namespace tarvex
