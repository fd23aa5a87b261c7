#pragma once

#include "app/windowing/window_args.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tarvex {

// Gap between the main window and the subwindows attached to it.
inline constexpr double kAttachedGap = 12.0;

// The size a subwindow of this kind is placed with (its initial size; the real one is never read).
QSizeF estimatedSubwindowSize(WindowKind kind);

// Keeps a window of `size` at `position` inside `area`; a window larger than the area is aligned
// to its left or top edge. Without an area the position is returned as it is.
QPointF clampToVisible(QPointF position, QSizeF size, const std::optional<QRectF>& area);

// Where a kind sits relative to the main window's top-left corner when the user has not moved it:
// history and answer to the right, the voice and hotkey settings to the left of the settings
// window (`settingsOffset`, or where it would be), everything else to the left; clamped into the
// area. A window that the clamping would put over more than half of the main window's width goes
// to the main window's other side instead, when it fits there.
QPointF defaultAttachedOffset(WindowKind kind, QPointF mainPosition, QSizeF mainSize,
                              const std::optional<QRectF>& area,
                              const std::optional<QPointF>& settingsOffset);

}  // namespace tarvex
