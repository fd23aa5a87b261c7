#include "reveal_box.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace tarvex::ui {

RevealBox::RevealBox(QWidget* child, int inMs, int outMs, int slidePx, QWidget* parent)
    : QWidget(parent), child_(child), inMs_(inMs), outMs_(outMs), slidePx_(slidePx) {
    child_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* progress = new QVariantAnimation(&group_);
    progress->setEasingCurve(QEasingCurve::OutCubic);
    connect(progress, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toReal();
        if (opacity_) opacity_->setOpacity(progress_);
        placeChild();
        updateGeometry();
    });
    group_.addAnimation(progress);
    connect(&group_, &QAbstractAnimation::finished, this, &RevealBox::finish);
    setVisible(false);
}

void RevealBox::setRevealed(bool revealed) {
    if (initialised_ && revealed == revealed_) return;
    const bool animate = initialised_;
    initialised_ = true;
    revealed_ = revealed;
    group_.stop();
    if (!animate) {
        progress_ = revealed ? 1.0 : 0.0;
        setVisible(revealed);
        placeChild();
        updateGeometry();
        return;
    }
    if (!opacity_) {
        opacity_ = new QGraphicsOpacityEffect(this);
        opacity_->setOpacity(progress_);
        setGraphicsEffect(opacity_);
    }
    setVisible(true);
    auto* progress = static_cast<QVariantAnimation*>(group_.animationAt(0));
    progress->setStartValue(progress_);
    progress->setEndValue(revealed ? 1.0 : 0.0);
    progress->setDuration(revealed ? inMs_ : outMs_);
    group_.start();
}

void RevealBox::finish() {
    // Painting through an effect costs on every frame; it is only wanted while moving.
    setGraphicsEffect(nullptr);
    opacity_ = nullptr;
    setVisible(revealed_);
    placeChild();
    updateGeometry();
}

int RevealBox::childHeight() const {
    const int w = width() > 0 ? width() : child_->sizeHint().width();
    return child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
}

QSize RevealBox::sizeHint() const {
    return {child_->sizeHint().width(), qRound(childHeight() * progress_)};
}

QSize RevealBox::minimumSizeHint() const {
    return {child_->minimumSizeHint().width(), qRound(childHeight() * progress_)};
}

void RevealBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChild();
}

bool RevealBox::event(QEvent* event) {
    // The child's size hint changed (a panel opened or closed inside it).
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeChild();
    }
    return QWidget::event(event);
}

void RevealBox::placeChild() {
    const int h = childHeight();
    // Coming in, the child slides down into place; it sits at the top of the box otherwise.
    const int offset = revealed_ ? -qRound(slidePx_ * (1.0 - progress_)) : 0;
    child_->setGeometry(0, offset, width(), h);
}

}  // namespace tarvex::ui
