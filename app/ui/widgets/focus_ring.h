#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace tarvex::ui::focus_ring {

// A control shows its focus ring only while it holds focus that the keyboard gave it (Tab,
// Shift+Tab, a shortcut). A click focuses a control too; a ring after every click is noise.
// Call once on a control; it then remembers how its focus came.
void track(QWidget* widget);
// Whether `widget` should draw its ring now.
bool shown(const QWidget& widget);
// The ring of the icon-only buttons: a thin rounded outline just inside `area`.
void paint(QPainter& painter, const QRectF& area, qreal radius);

}  // namespace tarvex::ui::focus_ring
