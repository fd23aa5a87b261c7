#include "material_icons.h"

#include <QFontDatabase>
#include <QPainter>

// The resources of a static library are registered by hand.
static void initThemeResources() {
    Q_INIT_RESOURCE(theme);
}

namespace tarvex::theme {

namespace {

QString loadFamily() {
    initThemeResources();
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral(":/tarvex/theme/MaterialIcons-Regular.ttf"));
    if (id < 0) return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

const QString& family() {
    static const QString name = loadFamily();
    return name;
}

}  // namespace

bool MaterialIcons::available() {
    return !family().isEmpty();
}

QFont MaterialIcons::font(int pixelSize) {
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QPixmap MaterialIcons::pixmap(const QString& name, int logicalSize, const QColor& color,
                              qreal devicePixelRatio) {
    const int side = qMax(1, qRound(logicalSize * devicePixelRatio));
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&out);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.setFont(font(logicalSize));
    p.drawText(QRectF(0, 0, logicalSize, logicalSize), Qt::AlignCenter, name);
    return out;
}

QIcon MaterialIcons::icon(const QString& name, const QColor& color, int logicalSize) {
    QIcon icon;
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        icon.addPixmap(pixmap(name, logicalSize, color, ratio), QIcon::Normal);
        QColor faded = color;
        faded.setAlphaF(color.alphaF() * 0.38);
        icon.addPixmap(pixmap(name, logicalSize, faded, ratio), QIcon::Disabled);
    }
    return icon;
}

}  // namespace tarvex::theme
