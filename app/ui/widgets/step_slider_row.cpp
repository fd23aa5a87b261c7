#include "step_slider_row.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tarvex::ui {

namespace {

// A slider that leaves the mouse wheel to the page unless it has the focus, so scrolling through a
// settings screen never changes a value by accident.
class CalmSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }
};

}  // namespace

double StepSliderRow::snapToStep(double value, double step) {
    const double steps = std::round(value / step);
    return std::round(steps * step * 1e9) / 1e9;
}

StepSliderRow::StepSliderRow(double minimum, double maximum, double step, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      title_(new QLabel(this)),
      valueLabel_(new QLabel(this)),
      slider_(new CalmSlider(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("StepSliderRow"));
    title_->setObjectName(QStringLiteral("RowTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    valueLabel_->setObjectName(QStringLiteral("SliderValue"));
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    slider_->setObjectName(QStringLiteral("StepSlider"));
    slider_->setRange(0, divisions());
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setTracking(true);
    slider_->setFocusPolicy(Qt::StrongFocus);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(title_, 0, 0);
    grid->addWidget(valueLabel_, 0, 1);
    grid->addWidget(slider_, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    connect(slider_, &QSlider::valueChanged, this,
            [this](int position) { userMovedTo(minimum_ + position * step_); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { emit committed(value_); });
    showValue(minimum_);
}

int StepSliderRow::divisions() const {
    return int(std::lround((maximum_ - minimum_) / step_));
}

int StepSliderRow::positionOf(double value) const {
    return int(std::lround((std::clamp(value, minimum_, maximum_) - minimum_) / step_));
}

void StepSliderRow::setTitle(const QString& title) {
    title_->setText(title);
}

void StepSliderRow::setValue(double value) {
    showValue(std::clamp(value, minimum_, maximum_));
}

void StepSliderRow::showValue(double value) {
    value_ = value;
    valueLabel_->setText(shownValue());
    if (slider_->isSliderDown()) return;  // the user's hand decides where the handle is
    const QSignalBlocker quiet(slider_);
    slider_->setValue(positionOf(value));
}

QString StepSliderRow::shownValue() const {
    return QString::number(value_, 'f', 2);
}

void StepSliderRow::userMovedTo(double v) {
    const double snapped = snapToStep(v, step_);
    value_ = snapped;
    valueLabel_->setText(shownValue());
    emit moved(snapped);
    if (!slider_->isSliderDown()) emit committed(snapped);
}

}  // namespace tarvex::ui
