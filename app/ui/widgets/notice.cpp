#include "notice.h"

#include "app/ui/widgets/flow_layout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvex::ui {

Notice::Notice(QString title, QString text, std::vector<QWidget*> actions, QWidget* parent)
    : QFrame(parent), title_(new QLabel(title, this)), text_(new QLabel(text, this)) {
    setObjectName(QStringLiteral("Notice"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    title_->setObjectName(QStringLiteral("NoticeTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    text_->setObjectName(QStringLiteral("NoticeText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(title_);
    column->addWidget(text_);
    if (!actions.empty()) {
        auto* row = new FlowLayout(6, 6, Qt::AlignRight);
        for (QWidget* action : actions) row->addWidget(action);
        column->addSpacing(4);
        column->addLayout(row);
    }
}

void Notice::setTitle(const QString& title) {
    title_->setText(title);
}

void Notice::setText(const QString& text) {
    text_->setText(text);
}

QString Notice::title() const {
    return title_->text();
}

QString Notice::text() const {
    return text_->text();
}

}  // namespace tarvex::ui
