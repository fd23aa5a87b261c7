#include "overlay_page.h"

#include "app/localization/localization_service.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/platform/window_manager/x11_window_state.h"
#include "app/server_link/auth_service.h"
#include "app/server_link/auth_token_store.h"
#include "app/session/interview_view_model.h"
#include "app/support/best_effort.h"
#include "app/support/log_categories.h"
#include "app/ui/overlay/additional_question_input.h"
#include "app/ui/overlay/get_answer_button.h"
#include "app/ui/overlay/overlay_header.h"
#include "app/ui/overlay/prompt_editor.h"
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/theme/glass_card.h"
#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/reveal_box.h"
#include "app/ui/widgets/shown_text.h"
#include "app/ui/widgets/text_box.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/windowing/multi_window_service.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

// Runs a button's action; the session reports its own failures, so one that escapes is only logged.
QCoro::Task<> runAction(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qCWarning(lcWindowing).noquote()
            << QStringLiteral("[overlay] action failed: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        qCWarning(lcWindowing).noquote() << QStringLiteral("[overlay] action failed");
    }
}

std::vector<TranscriptEntry> entriesOf(const std::vector<TranscriptItem>& items) {
    std::vector<TranscriptEntry> out;
    out.reserve(items.size());
    for (const TranscriptItem& item : items)
        out.push_back(
            {item.speaker, item.formattedTime(), shownExcerpt(item.text, kMaxShownPhraseChars)});
    return out;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("Divider"));
    line->setFixedHeight(1);
    return line;
}

}  // namespace

OverlayPage::OverlayPage(OverlayServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("OverlayPage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    if (!services_.makeTimer)
        services_.makeTimer = [] { return std::make_unique<QtOneShotTimer>(); };
    buildLayout();
    connectControls();
    if (services_.model)
        connect(services_.model, &InterviewViewModel::changed, this, &OverlayPage::rebuild);
    if (services_.localization)
        connect(services_.localization, &LocalizationService::changed, this, &OverlayPage::rebuild);
    if (services_.tokens)
        connect(services_.tokens, &AuthTokenStore::changes, this, &OverlayPage::rebuild);
    rebuild();
}

OverlayPage::~OverlayPage() {
    // An edit still inside its debounce is dropped with the page.
    if (promptTimer_) promptTimer_->cancel();
}

QString OverlayPage::t(const char* key) const {
    return services_.localization ? services_.localization->t(QString::fromLatin1(key))
                                  : QString::fromLatin1(key);
}

void OverlayPage::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new theme::GlassCard(this);
    outer->addWidget(card_);
    auto* cardLayout = new QVBoxLayout(card_);
    card_->setComposited(x11::translucencyAvailable());
    cardLayout->setContentsMargins(kInnerMargin, kInnerMargin, kInnerMargin, kInnerMargin);

    scroll_ = new QScrollArea(card_);
    scroll_->setObjectName(QStringLiteral("OverlayScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardLayout->addWidget(scroll_);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("OverlayContent"));
    content_->installEventFilter(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    header_ = new Header(content_);
    column->addWidget(header_);

    promptEditor_ = new PromptEditor;
    promptArea_ = new RevealBox(promptEditor_, 170, 130, 6, content_);
    column->addWidget(promptArea_);

    signInButton_ = new TinyActionButton(QStringLiteral("login"), QString());
    signInNotice_ = new Notice(QString(), QString(), {signInButton_}, content_);
    column->addWidget(signInNotice_);

    getAnswerButton_ = new GetAnswerButton;
    getAnswerArea_ = new RevealBox(getAnswerButton_, 170, 170, 0, content_);
    column->addWidget(getAnswerArea_);
    primaryButton_ = new ActionButton(true, content_);
    primaryButton_->setObjectName(QStringLiteral("PrimaryButton"));
    column->addWidget(primaryButton_);

    statusLine_ = new QLabel(content_);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setTextFormat(Qt::PlainText);
    statusLine_->setWordWrap(true);
    statusLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(statusLine_);

    auto* copy = new TinyIconActionButton(QStringLiteral("content_copy"), QString());
    copyButton_ = copy;
    errorNotice_ = new Notice(QString(), QString(), {copy}, content_);
    column->addWidget(errorNotice_);

    column->addWidget(divider(content_));

    transcriptCard_ = new TranscriptCard(content_);
    column->addWidget(transcriptCard_);
    historyButton_ = new TinyActionButton(QStringLiteral("history"), QString(), content_);
    column->addWidget(historyButton_, 0, Qt::AlignLeft);

    dictationLabel_ = new QLabel(content_);
    dictationLabel_->setObjectName(QStringLiteral("SectionTitle"));
    dictationLabel_->setTextFormat(Qt::PlainText);
    column->addWidget(dictationLabel_);
    dictationBox_ = new FixedBox(content_);
    column->addWidget(dictationBox_);
    column->addStretch(1);

    scroll_->setWidget(content_);

    for (QKeySequence keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { handleEscapeOrClose(); });
    }
}

void OverlayPage::connectControls() {
    connect(header_, &Header::dragRequested, this, &OverlayPage::startWindowDrag);
    connect(header_, &Header::closeRequested, this, [this] { handleEscapeOrClose(); });
    connect(header_, &Header::settingsRequested, this, [this] {
        if (services_.windows) runAction(services_.windows->openSettings());
    });
    connect(signInButton_, &QAbstractButton::clicked, this, [this] { onSignInPressed(); });
    connect(promptEditor_, &PromptEditor::sourcesRequested, this, [this] {
        if (services_.windows) runAction(services_.windows->openPromptSources());
    });
    connect(promptEditor_, &PromptEditor::toggleRequested, this, [this] {
        promptOpen_ = !promptOpen_;
        promptEditor_->setOpen(promptOpen_);
    });
    connect(promptEditor_, &PromptEditor::textEdited, this, &OverlayPage::onPromptEdited);
    connect(getAnswerButton_, &QAbstractButton::clicked, this, [this] {
        openAnswerThenAsk([](InterviewViewModel& m) { m.requestAnswerFromGetAnswerButton(); });
    });
    connect(primaryButton_, &QAbstractButton::clicked, this, [this] { onPrimaryPressed(); });
    connect(copyButton_, &QAbstractButton::clicked, this, [this] {
        copyToClipboard(services_.model ? services_.model->errorMessage().value_or(QString())
                                        : QString());
    });
    connect(transcriptCard_, &TranscriptCard::followUpEdited, this, [this](const QString& text) {
        if (services_.model) services_.model->setAdditionalQuestionText(text);
    });
    connect(transcriptCard_, &TranscriptCard::followUpSubmitted, this, [this] {
        openAnswerThenAsk(
            [](InterviewViewModel& m) { m.requestAnswerFromAdditionalQuestionSubmit(); });
    });
    connect(transcriptCard_, &TranscriptCard::openCaptureRequested, this, [this] {
        if (services_.model) runAction(services_.model->openLastCmdEScreenshotInPreview());
    });
    connect(transcriptCard_, &TranscriptCard::removeCaptureRequested, this, [this] {
        if (services_.model) services_.model->detachCmdEScreenshotFromConversation();
    });
    connect(historyButton_, &QAbstractButton::clicked, this, [this] {
        if (services_.windows) runAction(services_.windows->openHistory());
    });
}

void OverlayPage::applyTexts() {
    header_->setTexts(t("app.title"), t("overlay.close"), t("overlay.settings"));
    promptEditor_->setTexts({t("overlay.prompt"), t("overlay.prompt.sources"),
                             t("overlay.prompt.collapse"), t("overlay.prompt.open"),
                             t("overlay.prompt.hint")});
    signInNotice_->setTitle(t("overlay.account"));
    signInNotice_->setText(t("overlay.account.signInHint"));
    signInButton_->setLabel(t("overlay.signIn"));
    errorNotice_->setTitle(t("overlay.status.messageTitle"));
    copyButton_->setToolTip(t("overlay.copy"));
    transcriptCard_->setTexts({t("history.mode.transcript"), t("overlay.speaker.interviewer"),
                               t("overlay.speaker.you"), t("overlay.additional.placeholder"),
                               t("overlay.screenshot.open"), t("overlay.screenshot.note")});
    historyButton_->setLabel(t("overlay.history"));
    dictationLabel_->setText(t("overlay.dictation"));
}

void OverlayPage::rebuild() {
    applyTexts();
    if (!services_.model) return;
    const InterviewViewModel& m = *services_.model;
    const bool interviewMode = m.appMode() == AppMode::interview;
    const bool running = interviewMode ? m.isInterviewActive() : m.isWhisperDictationActive();

    header_->setActive(m.isInterviewActive() || m.isWhisperDictationActive());
    promptArea_->setRevealed(interviewMode && !m.isInterviewActive());
    promptEditor_->setOpen(promptOpen_);
    signInNotice_->setVisible(!(services_.auth && services_.auth->isSignedIn()));

    getAnswerArea_->setRevealed(interviewMode && m.isInterviewActive());
    getAnswerButton_->setState(m.isAnswerLoading(), interviewMode && m.isInterviewActive(),
                               t("overlay.answer.get"));
    if (interviewMode)
        primaryButton_->setLabel(running ? t("overlay.primary.stop")
                                         : t("overlay.primary.startInterview"));
    else
        primaryButton_->setLabel(running ? t("overlay.primary.stopDictation")
                                         : t("overlay.primary.startDictation"));
    primaryButton_->setIconName(running ? QStringLiteral("stop") : QStringLiteral("play_arrow"));
    // A stop is the quieter action next to "Get hint".
    primaryButton_->setFilled(!running);

    const QString status = m.statusMessage().trimmed();
    statusLine_->setText(status);
    statusLine_->setVisible(!status.isEmpty());
    const QString error = m.errorMessage().value_or(QString());
    errorNotice_->setText(shownExcerpt(error, kMaxShownPhraseChars));
    errorNotice_->setVisible(!error.trimmed().isEmpty());

    transcriptCard_->setVisible(interviewMode);
    historyButton_->setVisible(interviewMode);
    dictationLabel_->setVisible(!interviewMode);
    dictationBox_->setVisible(!interviewMode);
    if (interviewMode) {
        transcriptCard_->setEntries(entriesOf(m.transcriptHistory()));
        const std::optional<QByteArray>& capture = m.lastCmdEScreenshot();
        transcriptCard_->setCapture(capture ? *capture : QByteArray());
    } else {
        dictationBox_->setText(shownExcerpt(m.lastDictationText(), kMaxShownPhraseChars));
    }

    // A field the user is in is never overwritten; it catches up once they leave it.
    promptEditor_->syncText(m.customPrompt());
    transcriptCard_->followUp()->syncText(m.additionalQuestionText());
    scheduleAutoSize();
}

void OverlayPage::onPromptEdited(const QString& text) {
    if (!promptTimer_) promptTimer_ = services_.makeTimer();
    promptTimer_->cancel();
    promptTimer_->start(kPromptDebounce, [this, text] {
        if (services_.model) services_.model->setCustomPrompt(text);
    });
}

QCoro::Task<> OverlayPage::onPrimaryPressed() {
    QPointer<OverlayPage> self(this);
    if (!services_.model) co_return;
    if (services_.auth && services_.auth->isSignedIn()) {
        co_await runAction(services_.model->togglePrimaryAction());
    } else if (services_.windows) {
        co_await runAction(services_.windows->openProfile());
    }
}

QCoro::Task<> OverlayPage::openAnswerThenAsk(std::function<void(InterviewViewModel&)> ask) {
    QPointer<OverlayPage> self(this);
    InterviewViewModel* model = services_.model;
    MultiWindowService* windows = services_.windows;
    if (!model) co_return;
    if (windows) co_await runAction(windows->openAnswer());
    if (!self) co_return;
    ask(*model);
}

QCoro::Task<> OverlayPage::onSignInPressed() {
    QPointer<OverlayPage> self(this);
    if (!services_.auth) co_return;
    co_await runAction(services_.auth->signIn());
    // Signing in does not go through the session; show the new state at once.
    if (self) self->rebuild();
}

QCoro::Task<> OverlayPage::handleEscapeOrClose() {
    QPointer<OverlayPage> self(this);
    if (services_.quit && services_.trayAvailable && !services_.trayAvailable()) {
        const std::function<QCoro::Task<>()> quit = services_.quit;
        co_await runAction(quit());
        co_return;
    }
    InterviewViewModel* model = services_.model;
    MultiWindowService* windows = services_.windows;
    WindowManager* window = services_.window;
    if (model) co_await runAction(model->stopAll());
    if (windows) co_await runAction(windows->closeAllSubwindows());
    if (!self || !window) co_return;
    // The window system may refuse; the overlay then simply stays.
    bestEffort("overlay.hide", [window] { window->hide(); });
}

void OverlayPage::copyToClipboard(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !services_.copyToClipboard) return;
    // Nothing to tell the user when it fails: the text is still on screen.
    bestEffort("overlay.copy", [&] { services_.copyToClipboard(trimmed); });
}

void OverlayPage::startWindowDrag() {
    if (!services_.window) return;
    // Some window systems have no move loop to hand over to.
    bestEffort("overlay.drag", [this] { services_.window->startDragging(); });
}

int OverlayPage::contentHeight() const {
    QLayout* layout = content_->layout();
    const int width =
        scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : content_->width();
    if (layout->hasHeightForWidth()) return layout->totalHeightForWidth(width);
    return layout->totalSizeHint().height();
}

void OverlayPage::scheduleAutoSize() {
    if (autoSizeScheduled_) return;
    autoSizeScheduled_ = true;
    // Once the frame is laid out.
    QTimer::singleShot(0, this, [this] {
        autoSizeScheduled_ = false;
        autoSize();
    });
}

void OverlayPage::autoSize() {
    if (!isVisible() || !services_.window) return;
    // The card's shadow room is part of what the window must hold around the column.
    const QMargins shadow = card_->shadowMargins();
    const int frame = shadow.top() + shadow.bottom();
    const std::optional<QSize> size =
        sizer_.resizeFor(double(contentHeight() + frame), devicePixelRatioF());
    if (!size) return;
    // Runs on every layout change: a window system that keeps refusing is logged once a run.
    WindowManager* window = services_.window;
    minimumSizeSteps_([window] { window->setMinimumSize(OverlayWindowSizer::kMinimumSize); });
    if (!resizeSteps_([window, &size] { window->setSize(*size); })) return;
    emit windowResized(*size);
}

void OverlayPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!everShown_) {
        everShown_ = true;
        // So that Escape and Ctrl+W work before anything is clicked.
        setFocus(Qt::OtherFocusReason);
    }
    rebuild();
}

bool OverlayPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) scheduleAutoSize();
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvex::ui
