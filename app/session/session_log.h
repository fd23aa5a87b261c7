#pragma once

#include <QLoggingCategory>

// tarvex.session: the interview and dictation session
// (QT_LOGGING_RULES="tarvex.session.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcSession)
