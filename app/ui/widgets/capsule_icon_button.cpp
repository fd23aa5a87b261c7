#include "capsule_icon_button.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tarvex::ui {

void paintCapsule(QPainter& p, const QAbstractButton& button) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme::Tones::pill();
    if (button.isDown())
        fill = QColor(0, 0, 0, 30);
    else if (button.underMouse())
        fill = QColor(255, 255, 255, 235);
    p.setBrush(fill);
    p.setPen(QPen(theme::Tones::panelBorder(), 1.0));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

CapsuleIconButton::CapsuleIconButton(QString iconName, QString tooltip, qreal iconSize, int width,
                                     QWidget* parent)
    : QAbstractButton(parent), iconName_(std::move(iconName)), iconSize_(iconSize), width_(width) {
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab; a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    focus_ring::track(this);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

void CapsuleIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCapsule(p, *this);
    p.setPen(theme::Tones::icon());
    p.setFont(theme::MaterialIcons::font(int(std::lround(iconSize_))));
    p.drawText(rect(), Qt::AlignCenter, iconName_);
    if (focus_ring::shown(*this)) focus_ring::paint(p, rect(), height() / 2.0 - 1);
}

bool CapsuleIconButton::event(QEvent* event) {
    // The icon alone tells a screen reader nothing; the tooltip names the button.
    if (event->type() == QEvent::ToolTipChange) setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

}  // namespace tarvex::ui
