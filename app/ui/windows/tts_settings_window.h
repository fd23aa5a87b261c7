#pragma once

#include "app/preferences/tts_gender.h"
#include "app/preferences/tts_voices.h"
#include "app/ui/windows/subwindow_body.h"

#include <optional>

class QLabel;

namespace tarvex::ui {

class SettingsSegmentButton;
class StepSliderRow;
class ToggleSwitch;
class VoiceListPanel;

// The speech output window: switch, voice gender, the voice of that gender, speed and volume, as
// the main window last pushed them; every change goes to the main window. The two sliders keep
// their own value once the first pushed state has arrived, so a push never moves a slider under
// the user's hand, and a drag sends one call when it ends.
class TtsSettingsBody : public SubwindowBody {
    Q_OBJECT
public:
    static constexpr double kRateMin = 0.2;
    static constexpr double kRateMax = 1.2;
    static constexpr double kVolumeMin = 0.0;
    static constexpr double kVolumeMax = 1.0;
    static constexpr double kStep = 0.05;

    // The pushed speech output settings, normalised.
    struct Settings {
        bool enabled = false;
        QString gender = QStringLiteral("female");
        QString maleVoiceId;
        QString femaleVoiceId;
        double rate = 0.5;
        double volume = 1.0;
    };
    static Settings settingsFrom(const StateView& state);

    explicit TtsSettingsBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    std::optional<double> rateDraft() const { return rateDraft_; }
    std::optional<double> volumeDraft() const { return volumeDraft_; }
    TtsGender activeGender() const;

    ToggleSwitch* enabledSwitch() const { return enabled_; }
    SettingsSegmentButton* maleButton() const { return male_; }
    SettingsSegmentButton* femaleButton() const { return female_; }
    QLabel* voiceHeading() const { return voiceHeading_; }
    QLabel* noVoicesLine() const { return noVoices_; }
    VoiceListPanel* voiceList() const { return voiceList_; }
    StepSliderRow* rateRow() const { return rate_; }
    StepSliderRow* volumeRow() const { return volume_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void send(QCoro::Task<Value> call);
    void refreshVoiceList(const QStringList& languages);
    // Asks the main window for the synthesiser's voices again; the push that follows shows them.
    void requestVoices();

    bool built_ = false;
    bool voicesRequested_ = false;
    std::optional<double> rateDraft_;
    std::optional<double> volumeDraft_;
    Settings settings_;
    // A hash of the last voice list shown: thousands of voices come with every push, and keeping
    // a copy of them only to see whether they changed cost megabytes.
    std::optional<std::size_t> voicesHash_;
    TtsVoiceList voices_;
    std::optional<TtsGender> listedGender_;
    // The UI language and the answer language: their voices head the list.
    QStringList listedLanguages_;

    QLabel* enabledTitle_;
    ToggleSwitch* enabled_;
    QLabel* genderTitle_;
    SettingsSegmentButton* male_;
    SettingsSegmentButton* female_;
    QLabel* voiceHeading_;
    QLabel* noVoices_;
    VoiceListPanel* voiceList_;
    StepSliderRow* rate_;
    StepSliderRow* volume_;
};

}  // namespace tarvex::ui
