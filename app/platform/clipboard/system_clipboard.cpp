#include "system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tarvex {

void copyToSystemClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

}  // namespace tarvex
