#include "run_detached.h"

#include "app/support/exception_text.h"
#include "app/support/log_categories.h"

namespace tarvex {

QCoro::Task<> runDetached(QCoro::Task<> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (...) {
        qCWarning(lcWindowing).noquote()
            << QStringLiteral("[multi_window] %1 failed: ").arg(QLatin1String(what)) +
                   exceptionText(std::current_exception());
    }
}

}  // namespace tarvex
