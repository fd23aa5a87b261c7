#pragma once

#include <QString>

namespace tarvex::server {

// Makes `dir` ready to hold the accounts and the signing key. A folder that does not exist is
// created owner-only (0700; its missing parents get the usual permissions). An existing folder
// keeps its mode, whatever it is, unless another user could write to it (group- or
// world-writable, or owned by someone else): then nothing is changed and it is refused. Returns
// why it cannot be used, or an empty string.
QString prepareDataDir(const QString& dir);

}  // namespace tarvex::server
