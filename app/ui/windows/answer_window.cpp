#include "answer_window.h"

#include "app/server_link/tarvex_ws_client.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/elided_label.h"
#include "app/ui/widgets/shown_text.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/widgets/toggle_switch.h"
#include "app/ui/windows/body_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvex::ui {

AnswerBody::AnswerBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      header_(new ElidedLabel(this)),
      smaller_(new CapsuleIconButton(QStringLiteral("remove"), QString(), 17, 34, this)),
      larger_(new CapsuleIconButton(QStringLiteral("add"), QString(), 17, 34, this)),
      paste_(new CapsuleIconButton(QStringLiteral("keyboard_return"), QString(), 17, 34, this)),
      copy_(new CapsuleIconButton(QStringLiteral("content_copy"), QString(), 16, 34, this)),
      speechLabel_(new QLabel(this)),
      speech_(new ToggleSwitch(this)),
      loading_(new QWidget(this)),
      loadingText_(new QLabel(loading_)),
      box_(new SubwindowBox(kInitialTextSize, false, this)) {
    header_->setObjectName(QStringLiteral("AnswerHeader"));
    speechLabel_->setObjectName(QStringLiteral("RowTitle"));
    speechLabel_->setTextFormat(Qt::PlainText);
    speechLabel_->setWordWrap(true);
    loadingText_->setObjectName(QStringLiteral("MutedText"));
    loadingText_->setTextFormat(Qt::PlainText);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(5);
    header->addWidget(header_, 1);
    header->addSpacing(4);
    for (CapsuleIconButton* b : {smaller_, larger_, paste_, copy_}) header->addWidget(b);

    auto* speechRow = new QHBoxLayout;
    speechRow->setContentsMargins(0, 0, 2, 0);
    speechRow->setSpacing(10);
    speechRow->addWidget(speechLabel_, 1);
    speechRow->addWidget(speech_, 0, Qt::AlignVCenter);

    auto* loadingRow = new QHBoxLayout(loading_);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new BusySpinner(14, loading_));
    loadingRow->addWidget(loadingText_, 1);
    loading_->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(header);
    column->addLayout(speechRow);
    column->addWidget(loading_);
    column->addWidget(box_, 1);

    connect(smaller_, &QAbstractButton::clicked, this, [this] { setTextSize(textSize_ - 1); });
    connect(larger_, &QAbstractButton::clicked, this, [this] { setTextSize(textSize_ + 1); });
    connect(paste_, &QAbstractButton::clicked, this, [this] { pasteOrCopyAnswer(answer_); });
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyToClipboard(answer_); });
    connect(speech_, &ToggleSwitch::toggleRequested, this, [this](bool on) { switchSpeech(on); });
}

void AnswerBody::showState(const StateView& state) {
    const LocalizationService* l = context().localization;
    answer_ = state.currentAnswer();
    // What wrote the answer, as the server says; the model asked for until it has said.
    const QString answeredBy = state.answeredBy().trimmed();
    const QString model = answeredBy == TarvexWsClient::kOfflineHintEngine
                              ? uiText(l, "answer.by.offline")
                          : answeredBy.isEmpty() ? state.lastAnswerModelUsed().trimmed()
                                                 : answeredBy;
    QString header = uiText(l, "answer.title");
    if (!model.isEmpty()) header += QStringLiteral(" • ") + model;
    header_->setFullText(header);
    smaller_->setToolTip(uiText(l, "answer.size.smaller"));
    larger_->setToolTip(uiText(l, "answer.size.larger"));
    paste_->setToolTip(uiText(l, "answer.paste"));
    copy_->setToolTip(uiText(l, "answer.copy"));
    speechLabel_->setText(uiText(l, "tts.enable"));
    speech_->setOn(state.tts().enabled);
    loadingText_->setText(uiText(l, "answer.generating"));
    loading_->setVisible(state.isAnswerLoading());
    const bool blank = answer_.trimmed().isEmpty();
    // Copy and paste take the whole answer.
    box_->setText(blank ? QStringLiteral("…") : shownExcerpt(answer_, kMaxShownAnswerChars), blank);
}

QString AnswerBody::headerText() const {
    return header_->fullText();
}

void AnswerBody::setTextSize(double size) {
    textSize_ = std::clamp(size, kMinTextSize, kMaxTextSize);
    box_->setFontSize(textSize_);
}

void AnswerBody::copyToClipboard(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    if (context().copyToClipboard) context().copyToClipboard(trimmed);
}

QCoro::Task<> AnswerBody::pasteOrCopyAnswer(QString text) {
    QPointer<AnswerBody> self(this);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) co_return;
    bool sent = false;
    if (context().pasteTextAtCursor) sent = co_await context().pasteTextAtCursor(trimmed);
    if (!sent && self) self->copyToClipboard(trimmed);
}

QCoro::Task<> AnswerBody::switchSpeech(bool on) {
    const MainWindowCalls calls = context().calls;
    // One call after the other; a call the main window cannot take is skipped, the next still goes.
    if (on) {
        co_await attempt(calls.setTtsEnabled(true), "answer");
        co_await attempt(calls.openTtsSettings(), "answer");
        co_return;
    }
    co_await attempt(calls.setTtsEnabled(false), "answer");
    co_await attempt(calls.stopSpeech(), "answer");
    co_await attempt(calls.closeTtsSettings(), "answer");
}

}  // namespace tarvex::ui
