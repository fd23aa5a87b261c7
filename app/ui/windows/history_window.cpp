#include "history_window.h"

#include "app/ui/widgets/shown_text.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/windows/body_support.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvex::ui {

HistoryBody::HistoryBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      title_(new QLabel(this)),
      box_(new SubwindowBox(kTextSize, true, this)) {
    title_->setObjectName(QStringLiteral("BodyTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(title_);
    column->addWidget(box_, 1);
}

void HistoryBody::showState(const StateView& state) {
    const bool dictation = state.isDictationMode();
    title_->setText(uiText(context().localization,
                           dictation ? "history.mode.dictation" : "history.mode.transcript"));
    const QString shown = dictation ? state.lastDictationText() : state.transcriptText();
    box_->setText(shown.isEmpty() ? QStringLiteral("…")
                                  : shownLines(shown, kMaxShownPhraseChars, kMaxShownHistoryChars),
                  shown.isEmpty());
}

QString HistoryBody::title() const {
    return title_->text();
}

}  // namespace tarvex::ui
