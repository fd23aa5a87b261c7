#include "placeholder_body.h"

#include "app/localization/localization_service.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvex::ui {

PlaceholderBody::PlaceholderBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent), label_(new QLabel(this)) {
    label_->setObjectName(QStringLiteral("BodyPlaceholder"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    showState(StateView());
}

void PlaceholderBody::showState(const StateView&) {
    const LocalizationService* l = context().localization;
    label_->setText(l ? l->t(windowKindTitleKey(context().kind)) : windowKindName(context().kind));
}

QString PlaceholderBody::shownText() const {
    return label_->text();
}

}  // namespace tarvex::ui
