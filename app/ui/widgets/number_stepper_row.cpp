#include "number_stepper_row.h"

#include "app/ui/widgets/tiny_action_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tarvex::ui {

NumberStepperRow::NumberStepperRow(qint64 minimum, qint64 maximum, qint64 step, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      title_(new QLabel(this)),
      minus_(new TinyIconActionButton(QStringLiteral("remove"), QString(), this)),
      field_(new QLabel(this)),
      plus_(new TinyIconActionButton(QStringLiteral("add"), QString(), this)) {
    setObjectName(QStringLiteral("NumberStepperRow"));
    title_->setObjectName(QStringLiteral("RowTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setMinimumWidth(80);
    field_->setObjectName(QStringLiteral("StepperValue"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setFixedSize(kFieldWidth, 30);
    field_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(title_, 1);
    row->addSpacing(4);
    row->addWidget(minus_);
    row->addWidget(field_);
    row->addWidget(plus_);
    connect(minus_, &QAbstractButton::clicked, this, [this] {
        if (value_ - step_ >= minimum_) emit valueRequested(value_ - step_);
    });
    connect(plus_, &QAbstractButton::clicked, this, [this] {
        if (value_ + step_ <= maximum_) emit valueRequested(value_ + step_);
    });
    setValue(0);
}

void NumberStepperRow::setTitle(const QString& title) {
    title_->setText(title);
}

QString NumberStepperRow::title() const {
    return title_->text();
}

void NumberStepperRow::setValue(qint64 value) {
    value_ = value;
    field_->setText(shownValue());
    minus_->setEnabled(value - step_ >= minimum_);
    plus_->setEnabled(value + step_ <= maximum_);
}

QString NumberStepperRow::shownValue() const {
    return QString::number(value_);
}

}  // namespace tarvex::ui
