#include "hover_icon_button.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/widgets/focus_ring.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>

namespace tarvex::ui {

namespace {
constexpr int kIconSize = 18;
}

HoverIconButton::HoverIconButton(QString iconName, HoverShape shape, QWidget* parent)
    : QAbstractButton(parent), iconName_(std::move(iconName)), shape_(shape) {
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab; a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    focus_ring::track(this);
    setFixedSize(sizeHint());
    scaleAnimation_.setDuration(160);
    scaleAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toReal();
        update();
    });
}

void HoverIconButton::setIconName(const QString& name) {
    if (name == iconName_) return;
    iconName_ = name;
    update();
}

void HoverIconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void HoverIconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void HoverIconButton::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    scaleAnimation_.stop();
    scaleAnimation_.setStartValue(scale_);
    scaleAnimation_.setEndValue(hovered ? 1.1 : 1.0);
    scaleAnimation_.start();
    update();
}

void HoverIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (hovered_ || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, isDown() ? 38 : 26));
        if (shape_ == HoverShape::circle) {
            const qreal side = qMin(area.width(), area.height());
            p.drawEllipse(
                QRectF(0, 0, side, side).translated(area.center() - QPointF(side, side) / 2));
        } else {
            p.drawRoundedRect(area, area.height() / 2, area.height() / 2);
        }
    }
    if (focus_ring::shown(*this)) {
        const qreal radius = shape_ == HoverShape::circle ? qMin(area.width(), area.height()) / 2
                                                          : area.height() / 2;
        focus_ring::paint(p, area, radius - 1);
    }
    p.setOpacity(hovered_ ? 0.8 : 0.65);
    p.translate(area.center());
    p.scale(scale_, scale_);
    p.setFont(theme::MaterialIcons::font(kIconSize));
    p.setPen(QColor(0, 0, 0));
    p.drawText(QRectF(-kIconSize / 2.0, -kIconSize / 2.0, kIconSize, kIconSize), Qt::AlignCenter,
               iconName_);
}

bool HoverIconButton::event(QEvent* event) {
    // The icon alone tells a screen reader nothing; the tooltip names the button.
    if (event->type() == QEvent::ToolTipChange) setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

}  // namespace tarvex::ui
