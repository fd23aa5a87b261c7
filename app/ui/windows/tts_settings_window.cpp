#include "tts_settings_window.h"

#include "app/localization/localization_service.h"
#include "app/ui/widgets/scroll_column.h"
#include "app/ui/widgets/settings_segment_button.h"
#include "app/ui/widgets/step_slider_row.h"
#include "app/ui/widgets/toggle_switch.h"
#include "app/ui/windows/body_support.h"
#include "app/ui/windows/tts_voice_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvex::ui {

TtsSettingsBody::Settings TtsSettingsBody::settingsFrom(const StateView& state) {
    const TtsState tts = state.tts();
    Settings s;
    s.enabled = tts.enabled;
    s.gender = tts.gender;
    s.maleVoiceId = tts.maleVoiceId;
    s.femaleVoiceId = tts.femaleVoiceId;
    s.rate = std::clamp(tts.rate.value_or(0.5), kRateMin, kRateMax);
    s.volume = std::clamp(tts.volume.value_or(1.0), kVolumeMin, kVolumeMax);
    return s;
}

TtsSettingsBody::TtsSettingsBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      enabledTitle_(new QLabel),
      enabled_(new ToggleSwitch),
      genderTitle_(new QLabel),
      male_(new SettingsSegmentButton(SettingsSegmentButton::Look::pill)),
      female_(new SettingsSegmentButton(SettingsSegmentButton::Look::pill)),
      voiceHeading_(new QLabel),
      noVoices_(new QLabel(QStringLiteral("—"))),
      voiceList_(new VoiceListPanel),
      rate_(new StepSliderRow(kRateMin, kRateMax, kStep)),
      volume_(new StepSliderRow(kVolumeMin, kVolumeMax, kStep)) {
    for (QLabel* label : {enabledTitle_, genderTitle_}) {
        label->setObjectName(QStringLiteral("BoldText"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    voiceHeading_->setObjectName(QStringLiteral("SectionCaption"));
    voiceHeading_->setTextFormat(Qt::PlainText);
    noVoices_->setObjectName(QStringLiteral("MutedText"));

    auto* scroll = new ScrollColumn(12, this);
    QVBoxLayout* column = scroll->column();
    auto* enabledRow = new QHBoxLayout;
    enabledRow->setSpacing(10);
    enabledRow->addWidget(enabledTitle_, 1);
    enabledRow->addWidget(enabled_, 0, Qt::AlignVCenter);
    column->addLayout(enabledRow);
    auto* genderRow = new QHBoxLayout;
    genderRow->setSpacing(6);
    genderRow->addWidget(genderTitle_, 1);
    genderRow->addWidget(male_);
    genderRow->addWidget(female_);
    column->addLayout(genderRow);
    auto* voiceBlock = new QVBoxLayout;
    voiceBlock->setSpacing(6);
    voiceBlock->addWidget(voiceHeading_);
    voiceBlock->addWidget(noVoices_);
    voiceBlock->addWidget(voiceList_);
    column->addLayout(voiceBlock);
    column->addWidget(rate_);
    column->addWidget(volume_);
    column->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    const MainWindowCalls calls = this->context().calls;
    connect(enabled_, &ToggleSwitch::toggleRequested, this,
            [this, calls](bool on) { send(calls.setTtsEnabled(on)); });
    connect(male_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.setTtsGender(TtsGender::male)); });
    connect(female_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.setTtsGender(TtsGender::female)); });
    connect(voiceList_, &VoiceListPanel::voiceChosen, this,
            [this, calls](const QString& id) { send(calls.setTtsVoice(activeGender(), id)); });
    connect(rate_, &StepSliderRow::moved, this, [this](double v) {
        rateDraft_ = v;
        rate_->setValue(v);
    });
    connect(rate_, &StepSliderRow::committed, this,
            [this, calls](double v) { send(calls.setTtsRate(v)); });
    connect(volume_, &StepSliderRow::moved, this, [this](double v) {
        volumeDraft_ = v;
        volume_->setValue(v);
    });
    connect(volume_, &StepSliderRow::committed, this,
            [this, calls](double v) { send(calls.setTtsVolume(v)); });

    // Ask for a fresh voice list as soon as the window exists; the push that follows fills it.
    requestVoices();
}

void TtsSettingsBody::requestVoices() {
    // The window's creation and its first showing often come together: one request for both.
    if (voicesRequested_) return;
    voicesRequested_ = true;
    const MainWindowCalls calls = context().calls;
    QTimer::singleShot(0, this, [this, calls] {
        voicesRequested_ = false;
        send(calls.refreshVoices());
    });
}

void TtsSettingsBody::showEvent(QShowEvent* event) {
    SubwindowBody::showEvent(event);
    // The window is made hidden long before it is opened, and the synthesiser may have learnt
    // its voices since (speech-dispatcher starting late): ask again at every opening (not when
    // the window system merely restores it).
    if (!event->spontaneous()) requestVoices();
}

void TtsSettingsBody::send(QCoro::Task<Value> call) {
    // Failures and results are dropped: the next pushed state shows what the main window did.
    [](QCoro::Task<Value> c) -> QCoro::Task<> {
        co_await attempt(std::move(c), "tts_settings");
    }(std::move(call));
}

TtsGender TtsSettingsBody::activeGender() const {
    return settings_.gender == QLatin1String("male") ? TtsGender::male : TtsGender::female;
}

void TtsSettingsBody::showState(const StateView& state) {
    const LocalizationService* l = context().localization;
    settings_ = settingsFrom(state);
    // The state the screen is built with only shows; the first one after it sets the drafts (an
    // empty state, before the main window has answered, does not count).
    if (built_ && !state.isEmpty()) {
        if (!rateDraft_) rateDraft_ = settings_.rate;
        if (!volumeDraft_) volumeDraft_ = settings_.volume;
    }
    built_ = true;

    enabledTitle_->setText(uiText(l, "tts.enable"));
    enabled_->setOn(settings_.enabled);
    genderTitle_->setText(uiText(l, "tts.gender"));
    male_->setLabel(uiText(l, "tts.gender.male"));
    female_->setLabel(uiText(l, "tts.gender.female"));
    male_->setSelected(activeGender() == TtsGender::male);
    female_->setSelected(activeGender() == TtsGender::female);

    const std::size_t hash = state.ttsVoicesFingerprint();
    if (hash != voicesHash_) {
        voicesHash_ = hash;
        voices_ = state.ttsVoices();
        listedGender_.reset();
    }
    // The voices a user most likely wants: those of the interface and of the answers.
    QStringList languages;
    if (l) languages << AppLanguageX::code(l->language());
    const QString answerLanguage = state.selectedLanguage().trimmed().toLower();
    if (!answerLanguage.isEmpty() && answerLanguage != QLatin1String("auto"))
        languages << answerLanguage;
    refreshVoiceList(languages);
    voiceList_->filter()->setPlaceholderText(uiText(l, "tts.voice.filter"));
    voiceHeading_->setText(
        uiText(l, activeGender() == TtsGender::male ? "tts.voice.male" : "tts.voice.female"));

    rate_->setTitle(uiText(l, "tts.rate"));
    rate_->setValue(rateDraft_.value_or(settings_.rate));
    volume_->setTitle(uiText(l, "tts.volume"));
    volume_->setValue(volumeDraft_.value_or(settings_.volume));
}

void TtsSettingsBody::refreshVoiceList(const QStringList& languages) {
    const TtsGender gender = activeGender();
    const bool any = !voices_.isEmpty();
    noVoices_->setVisible(!any);
    voiceHeading_->setVisible(any);
    voiceList_->setVisible(any);
    // Rebuilding the rows costs a pass over the whole list: only for a new list, gender or
    // language.
    if (listedGender_ != gender || listedLanguages_ != languages) {
        voiceList_->setChosenId(QString());
        voiceList_->setVoices(voicesInLanguagesFirst(voicesForGender(voices_, gender), languages));
        listedGender_ = gender;
        listedLanguages_ = languages;
    }
    voiceList_->setChosenId(gender == TtsGender::male ? settings_.maleVoiceId
                                                      : settings_.femaleVoiceId);
}

}  // namespace tarvex::ui
