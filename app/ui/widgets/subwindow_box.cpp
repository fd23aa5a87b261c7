#include "subwindow_box.h"

#include <QEasingCurve>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvex::ui {

SubwindowBox::SubwindowBox(double fontSize, bool autoScroll, QWidget* parent)
    : QFrame(parent),
      fontSize_(fontSize),
      autoScroll_(autoScroll),
      view_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("SubwindowBox"));
    view_->setObjectName(QStringLiteral("SubwindowBoxText"));
    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->setContextMenuPolicy(Qt::DefaultContextMenu);
    view_->document()->setDocumentMargin(8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(view_);
    scroll_.setTargetObject(view_->verticalScrollBar());
    scroll_.setPropertyName("value");
    scroll_.setDuration(kScrollMs);
    scroll_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&scroll_, &QAbstractAnimation::finished, this, [this] {
        // The text may have grown while the glide ran.
        QScrollBar* bar = view_->verticalScrollBar();
        if (bar->value() != bar->maximum()) bar->setValue(bar->maximum());
    });
    applyLook();
}

bool SubwindowBox::setText(const QString& text, bool placeholder) {
    if (text == text_ && placeholder == placeholder_) return false;
    const bool textChanged = text != text_;
    const QString previous = text_;
    text_ = text;
    if (placeholder != placeholder_) {
        placeholder_ = placeholder;
        applyLook();
    }
    if (!textChanged) return true;
    // Replacing the text would throw the reader back to the top; keep the position instead.
    QScrollBar* bar = view_->verticalScrollBar();
    const int at = bar->value();
    const bool wasAnimating = isScrolling();
    scroll_.stop();
    if (!previous.isEmpty() && text.startsWith(previous)) {
        // A growing transcript: add the new part, so a selection the user made survives.
        QTextCursor end(view_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(previous.size()));
    } else {
        view_->setPlainText(text);
    }
    bar->setValue(wasAnimating ? bar->maximum() : at);
    if (autoScroll_) scheduleScrollToEnd(false);
    return true;
}

void SubwindowBox::setFontSize(double size) {
    if (qFuzzyCompare(size, fontSize_)) return;
    fontSize_ = size;
    applyLook();
}

void SubwindowBox::applyLook() {
    // Sizes are logical pixels; the style sheet takes fractional sizes only in points.
    view_->setStyleSheet(QStringLiteral("QPlainTextEdit#SubwindowBoxText { font-size: %1pt; }")
                             .arg(fontSize_ * 0.75, 0, 'f', 3));
    view_->setProperty("placeholder", placeholder_);
    view_->style()->unpolish(view_);
    view_->style()->polish(view_);
}

void SubwindowBox::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (everShown_) return;
    everShown_ = true;
    if (autoScroll_) scheduleScrollToEnd(true);
}

void SubwindowBox::scheduleScrollToEnd(bool jump) {
    QPointer<SubwindowBox> self(this);
    // After the text is laid out, which happens before the next frame.
    QTimer::singleShot(0, this, [self, jump] {
        if (self) self->scrollToEnd(jump);
    });
}

void SubwindowBox::scrollToEnd(bool jump) {
    if (!isVisible()) return;
    QScrollBar* bar = view_->verticalScrollBar();
    scroll_.stop();
    if (jump || bar->value() == bar->maximum()) {
        bar->setValue(bar->maximum());
        return;
    }
    scroll_.setStartValue(bar->value());
    scroll_.setEndValue(bar->maximum());
    scroll_.start();
}

}  // namespace tarvex::ui
