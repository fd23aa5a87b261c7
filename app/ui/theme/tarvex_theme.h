#pragma once

#include <QColor>
#include <QFont>

namespace tarvex::theme {

// The light colour scheme every window uses.
struct TarvexTheme {
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    // Body text: 13 logical pixels, lines 1.35 times as high.
    double bodyPixelSize = 13.0;
    double bodyLineHeight = 1.35;

    static const TarvexTheme& light();
    // The body font in the system's UI family at the body size.
    QFont bodyFont() const;
    // Logical pixels one line of body text takes.
    int bodyLineSpacing() const;
};

}  // namespace tarvex::theme
