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

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
