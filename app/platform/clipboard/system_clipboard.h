#pragma once

#include <QString>

namespace tarvex {

// Puts text on the system clipboard, where Ctrl+V in any application finds it.
void copyToSystemClipboard(const QString& text);

}  // namespace tarvex
