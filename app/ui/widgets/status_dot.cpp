#include "status_dot.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace tarvex::ui {

StatusDot::StatusDot(bool active, QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One loop runs forward then back, like a repeating animation that reverses.
    pulse_.setEasingCurve(QEasingCurve::Linear);
    pulse_.setLoopCount(0);
    pulse_.setUpdateInterval(kFrameMs);
    connect(&pulse_, &QTimeLine::valueChanged, this, [this](qreal t) {
        value_ = 1.0 - std::abs(2.0 * t - 1.0);
        update();
    });
    setActive(active);
}

void StatusDot::setActive(bool active) {
    if (active == active_ && (active ? pulse_.state() != QTimeLine::NotRunning : !isPulsing()))
        return;
    active_ = active;
    if (active) {
        pulse_.start();
        if (hidden_) pulse_.setPaused(true);
    } else {
        pulse_.stop();
        value_ = 0.0;
    }
    update();
}

void StatusDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    hidden_ = false;
    if (pulse_.state() == QTimeLine::Paused) pulse_.resume();
}

void StatusDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    hidden_ = true;
    if (pulse_.state() == QTimeLine::Running) pulse_.setPaused(true);
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c = QRectF(rect()).center();
    if (!active_) {
        p.setBrush(QColor(0, 0, 0, 51));
        p.drawEllipse(c, 6, 6);
        return;
    }
    const QColor green(34, 197, 94);
    QColor halo = green;
    halo.setAlphaF(0.35);
    p.setBrush(halo);
    p.drawEllipse(c, 9, 9);
    // A soft glow under the core.
    QRadialGradient glow(c, 9);
    QColor glowInner = green;
    glowInner.setAlphaF(0.45 * (0.98 - 0.33 * value_));
    QColor glowOuter = green;
    glowOuter.setAlphaF(0.0);
    glow.setColorAt(0.5, glowInner);
    glow.setColorAt(1.0, glowOuter);
    p.setBrush(glow);
    p.drawEllipse(c, 9, 9);
    const qreal scale = 1.0 + 0.18 * value_;
    QColor core = green;
    core.setAlphaF(0.95);
    p.setOpacity(0.98 - 0.33 * value_);
    p.setBrush(core);
    p.drawEllipse(c, 6 * scale, 6 * scale);
}

}  // namespace tarvex::ui
