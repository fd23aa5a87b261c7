#include "busy_spinner.h"

#include "app/ui/theme/tones.h"

#include <QPainter>

namespace tarvex::ui {

BusySpinner::BusySpinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setObjectName(QStringLiteral("BusySpinner"));
    setFixedSize(size, size);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(900);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toReal();
        update();
    });
}

void BusySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_.start();
}

void BusySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_.stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(1.5, size_ / 8.0);
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    p.setPen(QPen(theme::Tones::hairline(), pen));
    p.drawEllipse(r);
    p.setPen(QPen(theme::Tones::accent(), pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, int(-angle_ * 16), 100 * 16);
}

}  // namespace tarvex::ui
