#include "text_box.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvex::ui {

Box::Box(QString placeholder, QWidget* parent)
    : QFrame(parent),
      placeholder_(std::move(placeholder)),
      scroll_(new QScrollArea(this)),
      label_(new QLabel) {
    setObjectName(QStringLiteral("Box"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    scroll_->setObjectName(QStringLiteral("BoxScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label_->setObjectName(QStringLiteral("BoxText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label_->setContentsMargins(10, 8, 10, 8);
    scroll_->setWidget(label_);
    layout->addWidget(scroll_);
    refresh();
}

bool Box::setText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == text_) return false;
    text_ = trimmed;
    refresh();
    return true;
}

void Box::setPlaceholder(const QString& placeholder) {
    placeholder_ = placeholder;
    refresh();
}

QString Box::shownText() const {
    return label_->text();
}

void Box::refresh() {
    showsPlaceholder_ = text_.isEmpty();
    label_->setText(showsPlaceholder_ ? placeholder_ : text_);
    label_->setProperty("placeholder", showsPlaceholder_);
    label_->style()->unpolish(label_);
    label_->style()->polish(label_);
}

void Box::scrollToEnd() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

FixedBox::FixedBox(QWidget* parent) : Box(QStringLiteral("…"), parent) {
    setFixedHeight(kHeight);
}

}  // namespace tarvex::ui
