#pragma once

#include <QLoggingCategory>

namespace tarvex::server {

// tarvex.server.http: connections, sign-in, the résumé and job-posting endpoints.
Q_DECLARE_LOGGING_CATEGORY(lcHttp)

}  // namespace tarvex::server
