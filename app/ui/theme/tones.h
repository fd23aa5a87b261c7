#pragma once

#include <QColor>

namespace tarvex::theme {

// The few tones every screen shares, on top of the light scheme.
struct Tones {
    static QColor text() { return QColor(17, 17, 17); }
    static QColor mutedText() { return QColor(0, 0, 0, 140); }
    static QColor faintText() { return QColor(0, 0, 0, 100); }
    static QColor icon() { return QColor(0, 0, 0, 166); }
    static QColor hairline() { return QColor(0, 0, 0, 28); }
    static QColor outline() { return QColor(0, 0, 0, 46); }
    static QColor panel() { return QColor(255, 255, 255, 150); }
    static QColor panelBorder() { return QColor(0, 0, 0, 20); }
    static QColor pill() { return QColor(255, 255, 255, 170); }
    static QColor pressed() { return QColor(0, 0, 0, 20); }
    static QColor hover() { return QColor(0, 0, 0, 26); }
    static QColor selectedFill() { return QColor(0, 0, 0, 30); }
    static QColor selectedBorder() { return QColor(0, 0, 0, 90); }
    static QColor accent() { return QColor(32, 36, 44); }
    static QColor onAccent() { return QColor(255, 255, 255); }
    static QColor green() { return QColor(46, 160, 67); }
    static QColor blue() { return QColor(37, 99, 235); }
};

}  // namespace tarvex::theme
