#include "subwindow_placement.h"

#include <algorithm>

namespace tarvex {

QSizeF estimatedSubwindowSize(WindowKind kind) {
    switch (kind) {
        case WindowKind::settings:
            return {420, 520};
        case WindowKind::history:
            return {640, 620};
        case WindowKind::answer:
            return {560, 520};
        case WindowKind::voiceSettings:
            return {420, 600};
        case WindowKind::ttsSettings:
            return {420, 520};
        case WindowKind::hotkeysSettings:
            return {460, 420};
        case WindowKind::profile:
            return {460, 360};
        case WindowKind::promptSources:
            return {420, 560};
        case WindowKind::main:
            break;
    }
    return {380, 700};
}

QPointF clampToVisible(QPointF position, QSizeF size, const std::optional<QRectF>& area) {
    if (!area) return position;
    const double maxX = std::max(area->left(), area->left() + area->width() - size.width());
    const double maxY = std::max(area->top(), area->top() + area->height() - size.height());
    return {std::clamp(position.x(), area->left(), maxX),
            std::clamp(position.y(), area->top(), maxY)};
}

QPointF defaultAttachedOffset(WindowKind kind, QPointF mainPosition, QSizeF mainSize,
                              const std::optional<QRectF>& area,
                              const std::optional<QPointF>& settingsOffset) {
    const QSizeF size = estimatedSubwindowSize(kind);
    QPointF candidate;
    switch (kind) {
        case WindowKind::history:
        case WindowKind::answer:
            candidate = {mainPosition.x() + mainSize.width() + kAttachedGap, mainPosition.y()};
            break;
        case WindowKind::voiceSettings:
        case WindowKind::hotkeysSettings: {
            const QPointF settings = settingsOffset.value_or(QPointF(
                -(estimatedSubwindowSize(WindowKind::settings).width() + kAttachedGap), 0));
            candidate = {mainPosition.x() + settings.x() - size.width() - kAttachedGap,
                         mainPosition.y() + settings.y()};
            break;
        }
        default:
            candidate = {mainPosition.x() - (size.width() + kAttachedGap), mainPosition.y()};
            break;
    }
    return clampToVisible(candidate, size, area) - mainPosition;
}

}  // namespace tarvex
