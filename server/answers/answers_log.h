#pragma once

#include <QLoggingCategory>

namespace tarvex::server {

// tarvex.server.answers: answer backends.
Q_DECLARE_LOGGING_CATEGORY(lcAnswers)

}  // namespace tarvex::server
