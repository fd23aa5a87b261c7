#pragma once

#include <QString>
#include <QtGlobal>

namespace tarvex::test {

// The tarvex-server binary built with these tests; TARVEX_TEST_SERVER_BINARY points elsewhere
// (to run the same checks against another build).
inline QString serverBinary() {
    const QString other = qEnvironmentVariable("TARVEX_TEST_SERVER_BINARY");
    return other.isEmpty() ? QStringLiteral(TARVEX_SERVER_BINARY) : other;
}

}  // namespace tarvex::test
