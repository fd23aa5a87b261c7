#include "prompt_editor.h"

#include "app/ui/widgets/tiny_action_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tarvex::ui {

PromptEditor::PromptEditor(QWidget* parent)
    : QFrame(parent),
      title_(new QLabel(this)),
      sources_(new TinyActionButton(QStringLiteral("folder_open"), QString(), this)),
      toggle_(new TinyActionButton(QStringLiteral("unfold_less"), QString(), this)),
      field_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("PromptEditor"));
    title_->setObjectName(QStringLiteral("SectionTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    toggle_->setFixedButtonWidth(kToggleWidth);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(title_, 1);
    row->addWidget(sources_);
    row->addWidget(toggle_);

    field_->setObjectName(QStringLiteral("PromptField"));
    field_->setTabChangesFocus(true);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Three lines of text plus the field's own padding.
    const int lines = field_->fontMetrics().lineSpacing() * kVisibleLines;
    field_->setFixedHeight(lines + 2 * int(field_->document()->documentMargin()) + 8);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(8);
    column->addLayout(row);
    column->addWidget(field_);

    connect(sources_, &QAbstractButton::clicked, this, &PromptEditor::sourcesRequested);
    connect(toggle_, &QAbstractButton::clicked, this, &PromptEditor::toggleRequested);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        if (!syncing_) emit textEdited(field_->toPlainText());
    });
    refreshToggle();
}

void PromptEditor::setTexts(const Texts& texts) {
    texts_ = texts;
    title_->setText(texts.title);
    sources_->setLabel(texts.sources);
    field_->setPlaceholderText(texts.hint);
    refreshToggle();
}

void PromptEditor::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    field_->setVisible(open);
    refreshToggle();
}

void PromptEditor::refreshToggle() {
    toggle_->setLabel(open_ ? texts_.collapse : texts_.open);
    toggle_->setIconName(open_ ? QStringLiteral("unfold_less") : QStringLiteral("unfold_more"));
    toggle_->setSelected(open_);
}

bool PromptEditor::syncText(const QString& text) {
    if (field_->hasFocus() || field_->toPlainText() == text) return false;
    syncing_ = true;
    field_->setPlainText(text);
    syncing_ = false;
    return true;
}

QString PromptEditor::text() const {
    return field_->toPlainText();
}

}  // namespace tarvex::ui
