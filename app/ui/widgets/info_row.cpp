#include "info_row.h"

#include "app/ui/widgets/elided_label.h"

#include <QHBoxLayout>

namespace tarvex::ui {

InfoRow::InfoRow(QWidget* parent)
    : QWidget(parent), label_(new ElidedLabel(this)), value_(new ElidedLabel(this)) {
    setObjectName(QStringLiteral("InfoRow"));
    label_->setObjectName(QStringLiteral("InfoLabel"));
    value_->setObjectName(QStringLiteral("InfoValue"));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(label_, 1);
    row->addWidget(value_, 1);
}

void InfoRow::setLabel(const QString& label) {
    label_->setFullText(label);
}

void InfoRow::setValue(const QString& value) {
    value_->setFullText(value);
}

QString InfoRow::label() const {
    return label_->fullText();
}

QString InfoRow::value() const {
    return value_->fullText();
}

}  // namespace tarvex::ui
