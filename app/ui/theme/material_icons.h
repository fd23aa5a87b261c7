#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tarvex::theme {

// Icons of the Material Icons font, drawn by name ("settings", "close", "tune", ...) through the
// font's ligatures. The font comes from the program's resources.
class MaterialIcons {
public:
    // The icon font at a pixel size; its family is loaded on first use.
    static QFont font(int pixelSize);
    // Whether the font could be loaded.
    static bool available();
    // The icon drawn at `logicalSize` for a device pixel ratio, in one colour.
    static QPixmap pixmap(const QString& name, int logicalSize, const QColor& color,
                          qreal devicePixelRatio = 1.0);
    // An icon with the normal and disabled looks.
    static QIcon icon(const QString& name, const QColor& color, int logicalSize = 18);
};

}  // namespace tarvex::theme
