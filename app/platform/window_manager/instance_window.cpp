#include "instance_window.h"

#include <QMargins>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvex {

InstanceWindow::InstanceWindow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void InstanceWindow::setContent(QWidget* content) {
    if (content_) content_->deleteLater();
    content_ = content;
    if (content_) layout()->addWidget(content_);
}

void InstanceWindow::paintEvent(QPaintEvent*) {
    if (tint_.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint_);
    // Content that draws its own panel says where the backdrop belongs; the rest stays clear.
    const QVariant insetValue = content_ ? content_->property(kBackdropInsetProperty) : QVariant();
    const int all = insetValue.toInt();
    const QMargins inset = insetValue.metaType() == QMetaType::fromType<QMargins>()
                               ? insetValue.value<QMargins>()
                               : QMargins(all, all, all, all);
    const QVariant radius = content_ ? content_->property(kBackdropRadiusProperty) : QVariant();
    const qreal r = radius.isValid() ? radius.toReal() : 8.0;
    p.drawRoundedRect(QRectF(rect() - inset), r, r);
}

}  // namespace tarvex
