#include "voice_settings_window.h"

#include "app/localization/localization_service.h"
#include "app/ui/widgets/expandable_settings_block.h"
#include "app/ui/widgets/number_stepper_row.h"
#include "app/ui/widgets/scroll_column.h"
#include "app/ui/widgets/settings_action_button.h"
#include "app/ui/widgets/step_slider_row.h"
#include "app/ui/widgets/toggle_switch.h"
#include "app/ui/windows/body_support.h"
#include "app/windowing/window_call_vocabulary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

constexpr const char* kPresetKeys[] = {"voice.preset.fast", "voice.preset.balanced",
                                       "voice.preset.accurate"};

qint64 fieldValue(const VoiceSettingsSnapshot& s, int index) {
    switch (index) {
        case 0:
            return s.minFlushBytes();
        case 1:
            return s.maxFlushBytes();
        case 2:
            return s.overlapBytes();
        case 3:
            return s.silenceThreshold();
        case 4:
            return s.silenceFlushChunks();
        default:
            return s.flushIntervalMs();
    }
}

VoiceSettingsSnapshot withField(const VoiceSettingsSnapshot& s, int index, qint64 value) {
    VoiceSettingsChanges c;
    switch (index) {
        case 0:
            c.minFlushBytes = value;
            break;
        case 1:
            c.maxFlushBytes = value;
            break;
        case 2:
            c.overlapBytes = value;
            break;
        case 3:
            c.silenceThreshold = value;
            break;
        case 4:
            c.silenceFlushChunks = value;
            break;
        default:
            c.flushIntervalMs = value;
            break;
    }
    return s.copyWith(c);
}

}  // namespace

const std::array<VoiceSettingsBody::IntField, 6>& VoiceSettingsBody::intFields() {
    static const std::array<IntField, 6> fields = {{
        {"voice.segmentation.minFlushBytes", 4000, 128000, 1000},
        {"voice.segmentation.maxFlushBytes", 8000, 256000, 1000},
        {"voice.segmentation.overlapBytes", 0, 64000, 500},
        {"voice.segmentation.silenceThreshold", 30, 350, 10},
        {"voice.segmentation.silenceFlushChunks", 1, 6, 1},
        {"voice.segmentation.flushIntervalMs", 250, 8000, 100},
    }};
    return fields;
}

VoiceSettingsBody::VoiceSettingsBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      modeLine_(new QLabel),
      note_(new QLabel),
      presetsTitle_(new QLabel),
      segmentation_(new ExpandableSettingsBlock),
      audio_(new ExpandableSettingsBlock),
      chunk_(new StepSliderRow(kChunkMin, kChunkMax, kChunkStep)),
      agcTitle_(new QLabel),
      agcSubtitle_(new QLabel),
      agc_(new ToggleSwitch),
      reset_(new SettingsActionButton(SettingsActionButton::Look::outlined)),
      save_(new SettingsActionButton(SettingsActionButton::Look::filled)),
      status_(new QLabel) {
    modeLine_->setObjectName(QStringLiteral("BodyTitle"));
    note_->setObjectName(QStringLiteral("NoteText"));
    presetsTitle_->setObjectName(QStringLiteral("SectionCaption"));
    agcTitle_->setObjectName(QStringLiteral("RowTitle"));
    agcSubtitle_->setObjectName(QStringLiteral("MutedSmall"));
    status_->setObjectName(QStringLiteral("SaveStatus"));
    for (QLabel* label : {modeLine_, note_, presetsTitle_, agcTitle_, agcSubtitle_, status_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }

    auto* scroll = new ScrollColumn(10, this);
    QVBoxLayout* column = scroll->column();
    column->addWidget(modeLine_);
    column->addWidget(note_);
    column->addSpacing(2);
    column->addWidget(presetsTitle_);
    auto* presetRow = new QHBoxLayout;
    presetRow->setSpacing(8);
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        presets_[i] = new SettingsActionButton(SettingsActionButton::Look::outlined);
        presetRow->addWidget(presets_[i], 1);
        const VoicePreset preset = kAllVoicePresets[i];
        connect(presets_[i], &QAbstractButton::clicked, this,
                [this, preset] { edit(VoiceSettingsSnapshot::preset(preset, activeMode())); });
    }
    column->addLayout(presetRow);

    for (std::size_t i = 0; i < intRows_.size(); ++i) {
        const IntField& f = intFields()[i];
        intRows_[i] = new NumberStepperRow(f.minimum, f.maximum, f.step);
        segmentation_->content()->addWidget(intRows_[i]);
        const int index = int(i);
        connect(intRows_[i], &NumberStepperRow::valueRequested, this, [this, index](qint64 v) {
            if (draft_) edit(withField(*draft_, index, v));
        });
    }
    column->addWidget(segmentation_);

    audio_->content()->addWidget(chunk_);
    auto* agcRow = new QHBoxLayout;
    agcRow->setSpacing(10);
    auto* agcText = new QVBoxLayout;
    agcText->setSpacing(2);
    agcText->addWidget(agcTitle_);
    agcText->addWidget(agcSubtitle_);
    agcRow->addLayout(agcText, 1);
    agcRow->addWidget(agc_, 0, Qt::AlignVCenter);
    audio_->content()->addLayout(agcRow);
    column->addWidget(audio_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(reset_, 1);
    actions->addWidget(save_, 1);
    column->addSpacing(2);
    column->addLayout(actions);
    column->addWidget(status_);
    column->addStretch(1);
    status_->hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(chunk_, &StepSliderRow::moved, this, [this](double v) {
        if (draft_) edit(draft_->copyWith({.chunkDurationSeconds = v}));
    });
    connect(agc_, &ToggleSwitch::toggleRequested, this, [this](bool on) {
        if (draft_) edit(draft_->copyWith({.systemAgcEnabled = on}));
    });
    connect(reset_, &QAbstractButton::clicked, this,
            [this] { edit(VoiceSettingsSnapshot::defaults(activeMode())); });
    connect(save_, &QAbstractButton::clicked, this, [this] { save(); });
    connect(segmentation_, &ExpandableSettingsBlock::toggleRequested, this, [this] {
        segmentationOpen_ = !segmentationOpen_;
        segmentation_->setOpen(segmentationOpen_);
    });
    connect(audio_, &ExpandableSettingsBlock::toggleRequested, this, [this] {
        audioOpen_ = !audioOpen_;
        audio_->setOpen(audioOpen_);
    });
}

QString VoiceSettingsBody::activeMode() const {
    return state_.isDictationMode() ? VoiceSettingsSnapshot::kDictationMode
                                    : VoiceSettingsSnapshot::kInterviewMode;
}

std::optional<VoiceSettingsSnapshot> VoiceSettingsBody::lastApplied() const {
    return state_.lastAppliedVoiceSettings(activeMode());
}

bool VoiceSettingsBody::canSave() const {
    const std::optional<VoiceSettingsSnapshot> applied = lastApplied();
    return !applied || !draft_ || draft_->toJsonString() != applied->toJsonString();
}

void VoiceSettingsBody::showState(const StateView& state) {
    state_ = state;
    rebuild();
}

void VoiceSettingsBody::edit(const VoiceSettingsSnapshot& next) {
    draft_ = next;
    statusKey_.reset();
    statusDetails_.reset();
    rebuild();
}

void VoiceSettingsBody::rebuild() {
    const LocalizationService* l = context().localization;
    const QString mode = activeMode();
    if (!draft_ || draftMode_ != mode) {
        draft_ = state_.voiceSettings(mode).value_or(VoiceSettingsSnapshot::defaults(mode));
        draftMode_ = mode;
    }
    const VoiceSettingsSnapshot& d = *draft_;

    const QString modeName =
        uiText(l, mode == VoiceSettingsSnapshot::kDictationMode ? "voice.mode.dictation"
                                                                : "voice.mode.interview");
    modeLine_->setText(l ? l->tf(QStringLiteral("voice.mode.label"), {modeName}) : modeName);
    note_->setText(uiText(l, "voice.note.appliesToMode"));
    presetsTitle_->setText(uiText(l, "voice.presets"));
    for (std::size_t i = 0; i < presets_.size(); ++i)
        presets_[i]->setLabel(uiText(l, kPresetKeys[i]));

    segmentation_->setTitle(uiText(l, "voice.section.segmentation"));
    for (std::size_t i = 0; i < intRows_.size(); ++i) {
        intRows_[i]->setTitle(uiText(l, intFields()[i].titleKey));
        intRows_[i]->setValue(fieldValue(d, int(i)));
    }
    audio_->setTitle(uiText(l, "voice.section.audioCapture"));
    chunk_->setTitle(uiText(l, "voice.audio.chunkDurationSeconds"));
    chunk_->setValue(d.chunkDurationSeconds());
    agcTitle_->setText(uiText(l, "voice.audio.systemAgc.title"));
    agcSubtitle_->setText(uiText(l, "voice.audio.systemAgc.subtitle"));
    agc_->setOn(d.systemAgcEnabled());

    reset_->setLabel(uiText(l, "common.reset"));
    save_->setLabel(uiText(l, "common.save"));
    save_->setEnabled(canSave());

    status_->setText(statusText());
    status_->setVisible(statusKey_.has_value());
    const bool saved = statusKey_ == QStringLiteral("common.saved");
    if (status_->property("saved").toBool() != saved) {
        status_->setProperty("saved", saved);
        status_->style()->unpolish(status_);
        status_->style()->polish(status_);
    }
}

QString VoiceSettingsBody::statusText() const {
    if (!statusKey_) return {};
    const LocalizationService* l = context().localization;
    if (*statusKey_ == QLatin1String("common.errorWithDetails")) {
        const QString details = statusDetails_.value_or(QString());
        return l ? l->tf(*statusKey_, {details}) : *statusKey_;
    }
    return l ? l->t(*statusKey_) : *statusKey_;
}

SettingsActionButton* VoiceSettingsBody::presetButton(VoicePreset preset) const {
    return presets_.at(std::size_t(preset));
}

QCoro::Task<> VoiceSettingsBody::save() {
    if (!draft_) co_return;
    QPointer<VoiceSettingsBody> self(this);
    const std::optional<Value> result =
        co_await attempt(context().calls.applyVoiceSettings(*draft_), "voice_settings");
    if (!self || !result) co_return;  // a call that failed leaves the line as it was
    if (result->isString() && result->toString() == QLatin1String(calls::kOk)) {
        self->statusKey_ = QStringLiteral("common.saved");
        self->statusDetails_.reset();
    } else {
        self->statusKey_ = QStringLiteral("common.errorWithDetails");
        self->statusDetails_ = calls::textArgument(*result);
    }
    self->rebuild();
}

}  // namespace tarvex::ui
