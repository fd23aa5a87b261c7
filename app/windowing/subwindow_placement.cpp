#include "subwindow_placement.h"

#include <algorithm>

namespace tarvex {

QSizeF estimatedSubwindowSize(WindowKind kind) {
    const WindowSize size = descriptor(kind).initialSize;
    return {double(size.width), double(size.height)};
}

QPointF clampToVisible(QPointF position, QSizeF size, const std::optional<QRectF>& area) {
    if (!area) return position;
    const double maxX = std::max(area->left(), area->left() + area->width() - size.width());
    const double maxY = std::max(area->top(), area->top() + area->height() - size.height());
    return {std::clamp(position.x(), area->left(), maxX),
            std::clamp(position.y(), area->top(), maxY)};
}

namespace {

// How much of the main window's width a window at `position` covers.
double hiddenWidth(QPointF position, QSizeF size, QPointF mainPosition, QSizeF mainSize) {
    const QRectF hidden = QRectF(position, size).intersected(QRectF(mainPosition, mainSize));
    return hidden.isEmpty() ? 0.0 : hidden.width();
}

bool fitsAcross(double x, double width, const QRectF& area) {
    return x >= area.left() && x + width <= area.left() + area.width();
}

}  // namespace

QPointF defaultAttachedOffset(WindowKind kind, QPointF mainPosition, QSizeF mainSize,
                              const std::optional<QRectF>& area,
                              const std::optional<QPointF>& settingsOffset) {
    const QSizeF size = estimatedSubwindowSize(kind);
    const QPointF settings = settingsOffset.value_or(
        QPointF(-(estimatedSubwindowSize(WindowKind::settings).width() + kAttachedGap), 0));
    QPointF candidate;
    // The x on the far side of the main window, used when the candidate, pushed back into the
    // area, would sit over the main window.
    double otherSideX = 0;
    switch (descriptor(kind).attachment) {
        case Attachment::rightOfMain:
            candidate = {mainPosition.x() + mainSize.width() + kAttachedGap, mainPosition.y()};
            otherSideX = mainPosition.x() - (size.width() + kAttachedGap);
            break;
        case Attachment::leftOfSettings:
            candidate = {mainPosition.x() + settings.x() - size.width() - kAttachedGap,
                         mainPosition.y() + settings.y()};
            // Beyond both the main window and the settings window, wherever that one sits.
            otherSideX =
                mainPosition.x() +
                std::max(mainSize.width(),
                         settings.x() + estimatedSubwindowSize(WindowKind::settings).width()) +
                kAttachedGap;
            break;
        case Attachment::leftOfMain:
        case Attachment::none:
            candidate = {mainPosition.x() - (size.width() + kAttachedGap), mainPosition.y()};
            otherSideX = mainPosition.x() + mainSize.width() + kAttachedGap;
            break;
    }
    QPointF placed = clampToVisible(candidate, size, area);
    // The overlay's controls stay usable: a window that would hide more than half of it goes to
    // the other side when it fits there; a smaller overlap is kept.
    if (area && hiddenWidth(placed, size, mainPosition, mainSize) > mainSize.width() / 2 &&
        fitsAcross(otherSideX, size.width(), *area))
        placed = clampToVisible(QPointF(otherSideX, candidate.y()), size, area);
    return placed - mainPosition;
}

}  // namespace tarvex
