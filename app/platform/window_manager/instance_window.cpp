#include "instance_window.h"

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
    p.drawRoundedRect(rect(), 8, 8);
}

}  // namespace tarvex
