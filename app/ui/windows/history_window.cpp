#include "history_window.h"

#include "app/localization/localization_service.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/shown_text.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/windows/body_support.h"
#include "app/ui/windows/markdown_save_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

constexpr int kIdRole = Qt::UserRole + 1;

QString formatted(const LocalizationService* l, const char* key, const QString& value) {
    const QString k = QString::fromLatin1(key);
    return l ? l->tf(k, {value}) : k;
}

QLabel* mutedLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("MutedText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ConversationLabels HistoryBody::labels() const {
    const LocalizationService* l = context().localization;
    ConversationLabels out;
    out.title = uiText(l, "conversation.title");
    out.duration = uiText(l, "conversation.duration");
    out.transcript = uiText(l, "conversation.transcript");
    out.answers = uiText(l, "conversation.answers");
    out.interviewer = uiText(l, "conversation.interviewer");
    out.candidate = uiText(l, "conversation.candidate");
    out.question = uiText(l, "conversation.question");
    out.answer = uiText(l, "conversation.answer");
    return out;
}

HistoryBody::HistoryBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      title_(new QLabel(this)),
      box_(new SubwindowBox(kTextSize, true, this)),
      pastTitle_(new QLabel(this)),
      notice_(mutedLabel(this)),
      list_(new QListWidget(this)),
      open_(new TinyActionButton(QStringLiteral("visibility"), QString(), this)),
      copy_(new TinyActionButton(QStringLiteral("content_copy"), QString(), this)),
      export_(new TinyActionButton(QStringLiteral("file_download"), QString(), this)),
      delete_(new TinyActionButton(QStringLiteral("delete"), QString(), this)),
      status_(mutedLabel(this)),
      opened_(new SubwindowBox(kTextSize, false, this)) {
    for (QLabel* t : {title_, pastTitle_}) {
        t->setObjectName(QStringLiteral("BodyTitle"));
        t->setTextFormat(Qt::PlainText);
        t->setWordWrap(true);
    }
    list_->setObjectName(QStringLiteral("PastConversations"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setWordWrap(false);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* live = new QVBoxLayout;
    live->setSpacing(8);
    live->addWidget(title_);
    live->addWidget(box_, 1);

    // The buttons wrap rather than cut their labels in a narrow window or a long language.
    auto* buttons = new FlowLayout(6, 6);
    for (TinyActionButton* b : {open_, copy_, export_, delete_}) buttons->addWidget(b);
    auto* past = new QVBoxLayout;
    past->setSpacing(8);
    past->addWidget(pastTitle_);
    past->addWidget(notice_);
    past->addWidget(list_, 2);
    past->addLayout(buttons);
    past->addWidget(status_);
    past->addWidget(opened_, 3);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(12);
    columns->addLayout(live, 1);
    columns->addLayout(past, 1);

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(list_, &QListWidget::itemActivated, this, [this] { openSelected(); });
    connect(open_, &QAbstractButton::clicked, this, [this] { openSelected(); });
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyOpened(); });
    connect(export_, &QAbstractButton::clicked, this, [this] { exportOpened(); });
    connect(delete_, &QAbstractButton::clicked, this, [this] { deleteSelected(); });
    status_->hide();
    updateButtons();
}

QString HistoryBody::rowText(const ConversationSummary& summary, const QString& noQuestion) {
    const QString question =
        summary.firstQuestion().isEmpty() ? noQuestion : summary.firstQuestion().simplified();
    return QStringLiteral("%1 · %2 · %3")
        .arg(summary.startedAt().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             formatConversationDuration(summary.durationSeconds()), question);
}

void HistoryBody::showState(const StateView& state) {
    const LocalizationService* l = context().localization;
    const bool dictation = state.isDictationMode();
    title_->setText(uiText(l, dictation ? "history.mode.dictation" : "history.mode.transcript"));
    const QString shown = dictation ? state.lastDictationText() : state.transcriptText();
    box_->setText(shown.isEmpty() ? QStringLiteral("…")
                                  : shownLines(shown, kMaxShownPhraseChars, kMaxShownHistoryChars),
                  shown.isEmpty());

    pastTitle_->setText(uiText(l, "history.past.title"));
    open_->setLabel(uiText(l, "history.past.open"));
    copy_->setLabel(uiText(l, "history.past.copy"));
    export_->setLabel(uiText(l, "history.past.export"));
    delete_->setLabel(uiText(l, "history.past.delete"));

    const std::vector<ConversationSummary> summaries = state.conversations();
    if (summaries != summaries_) rebuildList(summaries);
    QStringList notices;
    if (const QString aside = state.conversationsSetAside(); !aside.isEmpty())
        notices << formatted(l, "history.past.damaged", aside);
    if (!state.keepConversations()) notices << uiText(l, "history.past.off");
    if (summaries_.empty() && state.keepConversations()) notices << uiText(l, "history.past.empty");
    notice_->setText(notices.join(QLatin1Char('\n')));
    notice_->setVisible(!notices.isEmpty());
    // A conversation deleted elsewhere is no longer shown.
    if (openedConversation_) {
        const qint64 id = openedConversation_->id();
        if (std::none_of(summaries_.begin(), summaries_.end(),
                         [id](const ConversationSummary& s) { return s.id() == id; }))
            openedConversation_.reset();
    }
    showOpened();
    updateButtons();
}

void HistoryBody::rebuildList(const std::vector<ConversationSummary>& summaries) {
    const std::optional<qint64> selected = selectedId();
    const QString noQuestion = uiText(context().localization, "history.past.noQuestion");
    summaries_ = summaries;
    list_->clear();
    for (const ConversationSummary& summary : summaries_) {
        auto* item = new QListWidgetItem(rowText(summary, noQuestion), list_);
        item->setData(kIdRole, summary.id());
        item->setToolTip(summary.firstQuestion());
        if (selected && *selected == summary.id()) item->setSelected(true);
    }
}

std::optional<qint64> HistoryBody::selectedId() const {
    const QList<QListWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    return items.front()->data(kIdRole).toLongLong();
}

void HistoryBody::updateButtons() {
    const bool selected = selectedId().has_value();
    open_->setEnabled(selected);
    delete_->setEnabled(selected || openedConversation_.has_value());
    copy_->setEnabled(openedConversation_.has_value());
    export_->setEnabled(openedConversation_.has_value());
}

void HistoryBody::showOpened() {
    if (openedConversation_)
        opened_->setText(openedConversation_->toPlainText(labels()));
    else
        opened_->setText(uiText(context().localization, "history.past.pick"), true);
}

QCoro::Task<> HistoryBody::openSelected() {
    const std::optional<qint64> id = selectedId();
    if (!id) co_return;
    QPointer<HistoryBody> self(this);
    setStatus({});
    auto call = context().calls.openConversation(*id);
    auto attempting = attempt(std::move(call), "history");
    const std::optional<Value> reply = co_await std::move(attempting);
    if (!self || !reply) co_return;
    const auto conversation = Conversation::tryFromJson(jsonFromValue(*reply));
    // "not_found" and the like: deleted meanwhile; the next push drops it from the list.
    if (!conversation || conversation->id() != *id) co_return;
    openedConversation_ = conversation;
    showOpened();
    updateButtons();
}

void HistoryBody::copyOpened() {
    if (!openedConversation_ || !context().copyToClipboard) return;
    context().copyToClipboard(openedConversation_->toPlainText(labels()));
    setStatus(uiText(context().localization, "history.past.copied"));
}

void HistoryBody::exportOpened() {
    if (!openedConversation_) return;
    const LocalizationService* l = context().localization;
    const QString caption = uiText(l, "history.past.exportTitle");
    const QString suggested =
        QStringLiteral("tarvex-conversation-%1.md")
            .arg(openedConversation_->startedAt().toString(QStringLiteral("yyyyMMdd-HHmm")));
    const std::optional<QString> path =
        context().pickSavePath ? context().pickSavePath(this, caption, suggested)
                               : pickMarkdownSavePathWithDialog(this, caption, suggested);
    if (!path) return;
    const bool written = writeTextFile(*path, openedConversation_->toMarkdown(labels()));
    setStatus(formatted(l, written ? "history.past.exported" : "history.past.exportFailed", *path));
}

QCoro::Task<> HistoryBody::deleteSelected() {
    std::optional<qint64> id = selectedId();
    if (!id && openedConversation_) id = openedConversation_->id();
    if (!id) co_return;
    QPointer<HistoryBody> self(this);
    auto call = context().calls.deleteConversation(*id);
    auto attempting = attempt(std::move(call), "history");
    co_await std::move(attempting);
    if (!self) co_return;
    if (openedConversation_ && openedConversation_->id() == *id) {
        openedConversation_.reset();
        showOpened();
    }
    setStatus({});
    updateButtons();
}

void HistoryBody::setStatus(const QString& text) {
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

QString HistoryBody::title() const {
    return title_->text();
}

}  // namespace tarvex::ui
