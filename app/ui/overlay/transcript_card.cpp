#include "transcript_card.h"

#include "app/ui/overlay/additional_question_input.h"
#include "app/ui/overlay/screenshot_preview.h"
#include "app/ui/theme/tones.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tarvex::ui {

namespace {

// A word-wrapped label that remembers its height for the widths it was asked about. QLabel
// measures its whole text on every such question, and the list asks every line each time any
// line changes; with this only a new or changed line is measured.
class WrappedTextLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setShownText(const QString& text) {
        if (text == this->text()) return;
        forget();
        setText(text);
    }
    int heightForWidth(int width) const override {
        for (const Measure& m : measures_)
            if (m.width == width) return m.height;
        const int height = QLabel::heightForWidth(width);
        // A resize asks about the old width and the new one; two are enough.
        measures_[next_] = {width, height};
        next_ = (next_ + 1) % measures_.size();
        return height;
    }

protected:
    void changeEvent(QEvent* event) override {
        switch (event->type()) {
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::ContentsRectChange:
                forget();
                break;
            default:
                break;
        }
        QLabel::changeEvent(event);
    }

private:
    struct Measure {
        int width = -1;
        int height = 0;
    };
    void forget() { measures_.fill(Measure{}); }

    mutable std::array<Measure, 2> measures_{};
    mutable size_t next_ = 0;
};

}  // namespace

// One line of the list: time and speaker above, the selectable text below.
class TranscriptLineView : public QWidget {
public:
    explicit TranscriptLineView(QWidget* parent)
        : QWidget(parent),
          time_(new QLabel(this)),
          speaker_(new QLabel(this)),
          text_(new WrappedTextLabel(this)) {
        time_->setObjectName(QStringLiteral("MutedSmall"));
        time_->setTextFormat(Qt::PlainText);
        speaker_->setObjectName(QStringLiteral("SpeakerLabel"));
        speaker_->setTextFormat(Qt::PlainText);
        text_->setObjectName(QStringLiteral("TranscriptText"));
        text_->setTextFormat(Qt::PlainText);
        text_->setWordWrap(true);
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(time_);
        top->addWidget(speaker_);
        top->addStretch(1);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        column->addLayout(top);
        column->addWidget(text_);
    }
    void show(const TranscriptEntry& entry, const QString& speakerText) {
        time_->setText(entry.formattedTime);
        speaker_->setText(speakerText);
        // The colour comes from the style sheet, keyed by who spoke.
        const char* role = entry.speaker == QLatin1String("interviewer") ? "interviewer" : "you";
        if (speaker_->property("speaker").toString() != QLatin1String(role)) {
            speaker_->setProperty("speaker", QLatin1String(role));
            speaker_->style()->unpolish(speaker_);
            speaker_->style()->polish(speaker_);
        }
        text_->setShownText(entry.text);
    }
    QString text() const { return text_->text(); }

private:
    QLabel* time_;
    QLabel* speaker_;
    WrappedTextLabel* text_;
};

TranscriptCard::TranscriptCard(QWidget* parent)
    : QFrame(parent),
      title_(new QLabel(this)),
      count_(new QLabel(this)),
      scroll_(new QScrollArea(this)),
      listBody_(new QWidget),
      listLayout_(new QVBoxLayout(listBody_)),
      empty_(new QLabel(QStringLiteral("…"), this)),
      preview_(new ScreenshotPreview(this)),
      followUp_(new AdditionalQuestionInput(this)) {
    setObjectName(QStringLiteral("TranscriptCard"));
    title_->setObjectName(QStringLiteral("CardCaption"));
    title_->setTextFormat(Qt::PlainText);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    count_->setObjectName(QStringLiteral("CardCaption"));
    auto* header = new QHBoxLayout;
    header->addWidget(title_, 1);
    header->addWidget(count_);

    listBody_->setObjectName(QStringLiteral("TranscriptList"));
    listLayout_->setContentsMargins(2, 2, 6, 2);
    listLayout_->setSpacing(8);
    listLayout_->addStretch(1);
    scroll_->setObjectName(QStringLiteral("TranscriptScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(listBody_);
    empty_->setObjectName(QStringLiteral("MutedText"));
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* region = new QWidget(this);
    region->setFixedHeight(kRegionHeight);
    auto* regionLayout = new QVBoxLayout(region);
    regionLayout->setContentsMargins(0, 0, 0, 0);
    regionLayout->setSpacing(6);
    regionLayout->addWidget(scroll_, 1);
    regionLayout->addWidget(empty_, 1);
    regionLayout->addWidget(preview_);
    regionLayout->addWidget(followUp_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(6);
    column->addLayout(header);
    column->addWidget(region);

    scrollAnimation_.setTargetObject(scroll_->verticalScrollBar());
    scrollAnimation_.setPropertyName("value");
    scrollAnimation_.setDuration(kScrollAnimationMs);
    scrollAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    // Lines that finish their layout after the scroll started move the end further down.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (scrollAnimation_.state() == QAbstractAnimation::Running)
            scrollAnimation_.setEndValue(max);
        else if (followEnd_)
            scroll_->verticalScrollBar()->setValue(max);
    });
    // The user taking the scroll bar ends the following until the next new line.
    connect(scroll_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
        followEnd_ = false;
        scrollAnimation_.stop();
    });
    connect(&scrollAnimation_, &QAbstractAnimation::finished, this, [this] {
        // The list may have grown while the animation ran.
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setValue(bar->maximum());
        emit scrolledToEnd(false);
    });

    preview_->hide();
    scroll_->hide();
    connect(preview_, &ScreenshotPreview::openRequested, this,
            &TranscriptCard::openCaptureRequested);
    connect(preview_, &ScreenshotPreview::removeRequested, this,
            &TranscriptCard::removeCaptureRequested);
    connect(followUp_, &AdditionalQuestionInput::textEdited, this, &TranscriptCard::followUpEdited);
    connect(followUp_, &AdditionalQuestionInput::submitted, this,
            &TranscriptCard::followUpSubmitted);
}

size_t TranscriptCard::droppedFromFront(const std::vector<TranscriptEntry>& before,
                                        const std::vector<TranscriptEntry>& after) {
    if (after.empty()) return 0;
    for (size_t k = 1; k < before.size(); ++k) {
        if (!(before[k] == after.front())) continue;
        const size_t kept = std::min(before.size() - k, after.size());
        if (std::equal(before.begin() + qsizetype(k), before.begin() + qsizetype(k + kept),
                       after.begin()))
            return k;
    }
    return 0;
}

void TranscriptCard::setTexts(const Texts& texts) {
    const bool speakersChanged = texts.interviewer != texts_.interviewer || texts.you != texts_.you;
    texts_ = texts;
    title_->setText(texts.title.toUpper());
    followUp_->setPlaceholder(texts.followUpPlaceholder);
    preview_->setTexts(texts.screenshotOpen, texts.screenshotNote);
    if (speakersChanged)
        for (int i = 0; i < int(lines_.size()); ++i) refreshLine(i);
}

QString TranscriptCard::speakerLabel(const QString& speaker) const {
    return speaker == QLatin1String("interviewer") ? texts_.interviewer : texts_.you;
}

void TranscriptCard::refreshLine(int index) {
    lines_[index]->show(entries_[index], speakerLabel(entries_[index].speaker));
}

void TranscriptCard::setEntries(std::vector<TranscriptEntry> entries) {
    // By value: the caller may pass this card's own list back.
    std::vector<TranscriptEntry> previous = std::exchange(entries_, std::move(entries));
    // A full transcript drops its oldest lines as new ones arrive. Their views go, and the
    // others keep what they show: refilling every view would lay out the whole list again.
    const size_t dropped = droppedFromFront(previous, entries_);
    for (size_t i = 0; i < dropped; ++i) delete lines_[i];
    lines_.erase(lines_.begin(), lines_.begin() + qsizetype(dropped));
    previous.erase(previous.begin(), previous.begin() + qsizetype(dropped));
    // Only the lines that changed are touched: fragments arrive several times a second.
    while (lines_.size() > entries_.size()) {
        delete lines_.back();
        lines_.pop_back();
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i >= lines_.size()) {
            auto* line = new TranscriptLineView(listBody_);
            listLayout_->insertWidget(listLayout_->count() - 1, line);
            lines_.push_back(line);
            refreshLine(int(i));
        } else if (i >= previous.size() || !(previous[i] == entries_[i])) {
            refreshLine(int(i));
        }
    }
    const bool empty = entries_.empty();
    scroll_->setVisible(!empty);
    empty_->setVisible(empty);
    count_->setText(countText());

    const QString token = scrollToken(entries_);
    if (everShown_ && token != token_) {
        token_ = token;
        scheduleScrollToBottom(false);
    }
}

void TranscriptCard::setCapture(const QByteArray& png) {
    preview_->setPng(png);
    preview_->setVisible(!png.isEmpty());
}

QString TranscriptCard::countText() const {
    return entries_.empty() ? QString() : QString::number(entries_.size());
}

bool TranscriptCard::showsEmptyMark() const {
    return !empty_->isHidden();
}

void TranscriptCard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (everShown_) return;
    everShown_ = true;
    token_ = scrollToken(entries_);
    if (!entries_.empty()) scheduleScrollToBottom(true);
}

void TranscriptCard::scheduleScrollToBottom(bool jump) {
    followEnd_ = false;
    // After the list has laid out its new lines.
    QTimer::singleShot(0, this, [self = QPointer<TranscriptCard>(this), jump] {
        if (self && self->isVisible()) self->scrollToBottom(jump);
    });
}

void TranscriptCard::scrollToBottom(bool jump) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    scrollAnimation_.stop();
    followEnd_ = true;
    if (jump || bar->value() == bar->maximum()) {
        bar->setValue(bar->maximum());
        emit scrolledToEnd(jump);
        return;
    }
    scrollAnimation_.setStartValue(bar->value());
    scrollAnimation_.setEndValue(bar->maximum());
    scrollAnimation_.start();
}

}  // namespace tarvex::ui
