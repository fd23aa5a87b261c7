#pragma once

#include "app/preferences/voice_settings_snapshot.h"
#include "app/ui/windows/subwindow_body.h"

#include <array>
#include <optional>

class QLabel;

namespace tarvex::ui {

class ExpandableSettingsBlock;
class NumberStepperRow;
class SettingsActionButton;
class StepSliderRow;
class ToggleSwitch;

// The speech-recognition tuning window: edits the tuning record of the mode the program is in as
// a local draft and sends it with Save. The draft survives pushes of the same mode, so a push
// never undoes an edit; a change of the program's mode starts a new draft from that mode's
// record. Save is possible while the draft differs from the record last applied (or none was).
class VoiceSettingsBody : public SubwindowBody {
    Q_OBJECT
public:
    struct IntField {
        const char* titleKey;
        qint64 minimum;
        qint64 maximum;
        qint64 step;
    };
    static const std::array<IntField, 6>& intFields();
    static constexpr double kChunkMin = 0.25;
    static constexpr double kChunkMax = 1.2;
    static constexpr double kChunkStep = 0.05;

    explicit VoiceSettingsBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    const std::optional<VoiceSettingsSnapshot>& draft() const { return draft_; }
    QString activeMode() const;
    bool canSave() const;
    // The status line as shown; empty when hidden.
    QString statusText() const;
    QCoro::Task<> save();

    QLabel* modeLine() const { return modeLine_; }
    SettingsActionButton* presetButton(VoicePreset preset) const;
    ExpandableSettingsBlock* segmentationBlock() const { return segmentation_; }
    ExpandableSettingsBlock* audioBlock() const { return audio_; }
    NumberStepperRow* intRow(int index) const { return intRows_.at(std::size_t(index)); }
    StepSliderRow* chunkSlider() const { return chunk_; }
    ToggleSwitch* agcSwitch() const { return agc_; }
    SettingsActionButton* resetButton() const { return reset_; }
    SettingsActionButton* saveButton() const { return save_; }

private:
    void rebuild();
    void edit(const VoiceSettingsSnapshot& next);
    std::optional<VoiceSettingsSnapshot> lastApplied() const;

    StateView state_;
    std::optional<QString> statusKey_;
    std::optional<QString> statusDetails_;
    std::optional<VoiceSettingsSnapshot> draft_;
    std::optional<QString> draftMode_;
    bool segmentationOpen_ = false;
    bool audioOpen_ = false;

    QLabel* modeLine_;
    QLabel* note_;
    QLabel* presetsTitle_;
    std::array<SettingsActionButton*, 3> presets_{};
    ExpandableSettingsBlock* segmentation_;
    std::array<NumberStepperRow*, 6> intRows_{};
    ExpandableSettingsBlock* audio_;
    StepSliderRow* chunk_;
    QLabel* agcTitle_;
    QLabel* agcSubtitle_;
    ToggleSwitch* agc_;
    SettingsActionButton* reset_;
    SettingsActionButton* save_;
    QLabel* status_;
};

}  // namespace tarvex::ui
