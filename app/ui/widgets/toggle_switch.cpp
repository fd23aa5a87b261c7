#include "toggle_switch.h"

#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    focus_ring::track(this);
    setObjectName(QStringLiteral("ToggleSwitch"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(kWidth, kHeight);
    slide_.setDuration(140);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        knob_ = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!on_); });
}

void ToggleSwitch::setOn(bool on) {
    if (initialised_ && on == on_) return;
    const bool animate = initialised_ && isVisible();
    initialised_ = true;
    on_ = on;
    slide_.stop();
    if (!animate) {
        knob_ = on ? 1.0 : 0.0;
        update();
        return;
    }
    slide_.setStartValue(knob_);
    slide_.setEndValue(on ? 1.0 : 0.0);
    slide_.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor off(0, 0, 0, 40);
    const QColor on = theme::Tones::accent();
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * knob_,
                 off.greenF() + (on.greenF() - off.greenF()) * knob_,
                 off.blueF() + (on.blueF() - off.blueF()) * knob_,
                 off.alphaF() + (on.alphaF() - off.alphaF()) * knob_);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    if (focus_ring::shown(*this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::Tones::blue(), 1.5));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    }
    const qreal d = track.height() - 4;
    const qreal x = track.left() + 2 + (track.width() - 4 - d) * knob_;
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.setBrush(underMouse() ? QColor(250, 250, 250) : QColor(255, 255, 255));
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

}  // namespace tarvex::ui
