#include "tarvex_theme.h"

#include <QGuiApplication>

#include <cmath>

namespace tarvex::theme {

const TarvexTheme& TarvexTheme::light() {
    static const TarvexTheme theme{
        QColor::fromRgba(0xFF657184u),
        QColor(Qt::white),
        QColor::fromRgba(0xFF8792A2u),
        QColor(Qt::black),
        QColor::fromRgba(0xFFB00020u),
        QColor(Qt::white),
        QColor::fromRgba(0xFFF3F4F6u),
        QColor::fromRgba(0xFF111111u),
        QColor(Qt::white),
        QColor(Qt::black),
    };
    return theme;
}

QFont TarvexTheme::bodyFont() const {
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(std::lround(bodyPixelSize)));
    return font;
}

int TarvexTheme::bodyLineSpacing() const {
    return int(std::lround(bodyPixelSize * bodyLineHeight));
}

}  // namespace tarvex::theme
