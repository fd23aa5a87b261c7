#include "glass_card.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvex::theme {

GlassCard::GlassCard(QWidget* parent) : QFrame(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
}

void GlassCard::setFill(QColor fill) {
    fill_ = fill;
    update();
}

void GlassCard::setComposited(bool composited) {
    if (composited == composited_) return;
    composited_ = composited;
    const int m = shadowMargin();
    setContentsMargins(m, m, m, m);
    updateWindowMask();
    update();
}

void GlassCard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    updateWindowMask();
}

void GlassCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    updateWindowMask();
}

void GlassCard::updateWindowMask() {
    QWidget* top = window();
    // Only the window on screen is shaped: a tree being built may still be its own top level.
    if (!top || top == this || !top->isVisible()) return;
    if (composited_) {
        top->clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(mapTo(top, QPoint(0, 0)), size()), kRadius, kRadius);
    top->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!composited_) {
        // Opaque: the light fill as it would look over the light surface.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.fillPath(shape, QColor(246, 247, 249));
        p.setPen(QPen(QColor(0, 0, 0, 40), 1.0));
        p.drawPath(shape);
        return;
    }
    const QRectF card =
        QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    // A soft shadow: a few widening, fading outlines below the card.
    p.setPen(Qt::NoPen);
    for (int i = kShadowMargin; i >= 1; --i) {
        QColor shade(0, 0, 0, 5 + (kShadowMargin - i) * 2);
        p.setBrush(shade);
        p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(shape, fill_);
    p.setPen(QPen(border_, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

}  // namespace tarvex::theme
