#pragma once

#include <QLoggingCategory>

// tarvex.host: the program's native channels and backends.
Q_DECLARE_LOGGING_CATEGORY(lcHost)
