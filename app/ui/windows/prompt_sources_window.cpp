#include "prompt_sources_window.h"

#include "app/localization/localization_service.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/scroll_column.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/windows/body_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

QLabel* plainLabel(const char* objectName, bool wrap) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QHBoxLayout* headerRow(QLabel* title, QLabel* count) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(title, 1);
    row->addWidget(count, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

}  // namespace

PromptSourcesBody::PromptSourcesBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      title_(plainLabel("BodyTitle", true)),
      note_(plainLabel("NoteText", true)),
      resumeTitle_(plainLabel("BoldText", true)),
      resumeCount_(plainLabel("CountText", false)),
      resumeBox_(new SubwindowBox(12, false)),
      choosePdf_(new TinyActionButton(QStringLiteral("upload_file"), QString())),
      clearResume_(new TinyActionButton(QStringLiteral("delete_outline"), QString())),
      jobTitle_(plainLabel("BoldText", true)),
      jobCount_(plainLabel("CountText", false)),
      url_(new QLineEdit),
      analyze_(new TinyActionButton(QStringLiteral("travel_explore"), QString())),
      clearJob_(new TinyActionButton(QStringLiteral("delete_outline"), QString())),
      activity_(new QWidget),
      spinner_(new BusySpinner(14)),
      activityText_(plainLabel("MutedText", true)),
      error_(plainLabel("ErrorText", true)) {
    resumeBox_->setFixedHeight(56);
    url_->setObjectName(QStringLiteral("UrlField"));
    url_->setClearButtonEnabled(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (TinyActionButton* b : {choosePdf_, clearResume_, analyze_, clearJob_})
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* scroll = new ScrollColumn(8, this);
    QVBoxLayout* column = scroll->column();
    column->addWidget(title_);
    column->addWidget(note_);
    column->addSpacing(6);
    column->addLayout(headerRow(resumeTitle_, resumeCount_));
    column->addWidget(resumeBox_);
    // The buttons go under the file name, so a long name keeps the full width.
    auto* resumeButtons = new QHBoxLayout;
    resumeButtons->setSpacing(6);
    resumeButtons->addStretch(1);
    resumeButtons->addWidget(choosePdf_);
    resumeButtons->addWidget(clearResume_);
    column->addLayout(resumeButtons);
    column->addSpacing(8);
    column->addLayout(headerRow(jobTitle_, jobCount_));
    column->addWidget(url_);
    auto* jobButtons = new QHBoxLayout;
    jobButtons->setSpacing(6);
    jobButtons->addStretch(1);
    jobButtons->addWidget(analyze_);
    jobButtons->addWidget(clearJob_);
    column->addLayout(jobButtons);
    auto* activityRow = new QHBoxLayout(activity_);
    activityRow->setContentsMargins(0, 0, 0, 0);
    activityRow->setSpacing(8);
    activityRow->addWidget(spinner_, 0, Qt::AlignTop);
    activityRow->addWidget(activityText_, 1);
    column->addWidget(activity_);
    column->addWidget(error_);
    column->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    const MainWindowCalls calls = this->context().calls;
    connect(choosePdf_, &QAbstractButton::clicked, this, [this] { pickAndAttachResumePdf(); });
    connect(clearResume_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.clearResume()); });
    connect(clearJob_, &QAbstractButton::clicked, this, [this, calls] { send(calls.clearJob()); });
    connect(analyze_, &QAbstractButton::clicked, this, [this] { attachUrl(); });
    connect(url_, &QLineEdit::returnPressed, this, [this] { attachUrl(); });
    connect(url_, &QLineEdit::textEdited, this, [this] { urlEdited_ = true; });
}

void PromptSourcesBody::send(QCoro::Task<Value> call) {
    [](QCoro::Task<Value> c) -> QCoro::Task<> {
        co_await attempt(std::move(c), "prompt_sources");
    }(std::move(call));
}

QCoro::Task<> PromptSourcesBody::attachUrl() {
    co_await attempt(context().calls.attachJobUrl(url_->text().trimmed()), "prompt_sources");
}

QCoro::Task<> PromptSourcesBody::pickAndAttachResumePdf() {
    QPointer<PromptSourcesBody> self(this);
    const QString caption = uiText(context().localization, "promptSources.choosePdf");
    const std::optional<PickedFile> file =
        context().pickPdf ? context().pickPdf(this, caption) : pickPdfWithDialog(this, caption);
    if (!file || !self) co_return;
    const MainWindowCalls calls = context().calls;
    if (!file->bytes.isEmpty()) {
        QString name = file->name.trimmed();
        if (name.isEmpty()) name = QStringLiteral("resume.pdf");
        co_await attempt(calls.attachResumePdfBytes(name, file->bytes), "prompt_sources");
    } else if (!file->path.trimmed().isEmpty()) {
        co_await attempt(calls.attachResumePdfPath(file->path), "prompt_sources");
    }
}

void PromptSourcesBody::syncFromSnapshot(const QString& jobUrl) {
    const QString typed = url_->text().trimmed();
    if (urlEdited_) {
        // The user's edit reached the main window once its value comes back; follow it again.
        if (typed == jobUrl.trimmed()) urlEdited_ = false;
        return;
    }
    if (typed != jobUrl.trimmed()) {
        url_->setText(jobUrl);
        url_->setCursorPosition(0);  // a long URL shows its start, where it is recognised
    }
}

void PromptSourcesBody::showState(const StateView& state) {
    const LocalizationService* l = context().localization;
    const PromptSourcesState sources = state.promptSources();
    const QString& fileName = sources.resumeFileName;
    const qint64 resumeChars = sources.resumeChars;
    const QString& jobUrl = sources.jobUrl;
    const qint64 jobChars = sources.jobChars;
    const bool busy = sources.isBusy;
    const QString& status = sources.status;
    const QString& error = sources.error;
    auto chars = [l](qint64 count) {
        return l ? l->tf(QStringLiteral("promptSources.characters"), {count})
                 : QString::number(count);
    };

    title_->setText(uiText(l, "window.promptSources"));
    note_->setText(uiText(l, "promptSources.note"));
    resumeTitle_->setText(uiText(l, "promptSources.resume.title"));
    resumeCount_->setText(resumeChars > 0 ? chars(resumeChars) : QString());
    resumeCount_->setVisible(resumeChars > 0);
    resumeBox_->setText(fileName.isEmpty() ? uiText(l, "promptSources.notAttached") : fileName,
                        fileName.isEmpty());
    choosePdf_->setLabel(uiText(l, "promptSources.choosePdf"));
    choosePdf_->setEnabled(!busy);
    clearResume_->setLabel(uiText(l, "promptSources.clear"));
    clearResume_->setEnabled(!busy && resumeChars != 0);

    jobTitle_->setText(uiText(l, "promptSources.job.title"));
    jobCount_->setText(jobChars > 0 ? chars(jobChars) : QString());
    jobCount_->setVisible(jobChars > 0);
    url_->setPlaceholderText(uiText(l, "promptSources.urlHint"));
    syncFromSnapshot(jobUrl);
    analyze_->setLabel(uiText(l, "promptSources.analyze"));
    analyze_->setEnabled(!busy);
    clearJob_->setLabel(uiText(l, "promptSources.clear"));
    clearJob_->setEnabled(!busy && (!jobUrl.trimmed().isEmpty() || jobChars != 0));

    if (busy) {
        activityText_->setText(status.isEmpty() ? uiText(l, "promptSources.analyzing") : status);
        spinner_->show();
        activity_->show();
    } else if (!status.isEmpty()) {
        activityText_->setText(status);
        spinner_->hide();
        activity_->show();
    } else {
        activityText_->clear();
        activity_->hide();
    }
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
}

}  // namespace tarvex::ui
