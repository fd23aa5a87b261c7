#pragma once

#include "app/ui/windows/subwindow_body.h"

#include <QStringList>

class QLabel;

namespace tarvex::ui {

class AudioMeterRow;
class ExpandableSettingsBlock;
class SettingsActionButton;
class SettingsGlassSection;
class SettingsSegmentButton;
class SettingsSelect;

// The settings window: app mode, recognition language, answer model (interview only),
// speech-to-text model, system audio, whether stopped interviews are kept (and deleting all of
// them), the system privacy pages, an activity glance at both audio
// sources and the sign-in state. It owns no settings: every control shows the pushed state and
// sends its change to the main window. While an interview or a dictation runs, the mode and the
// three lists are dimmed and inert.
class SettingsBody : public SubwindowBody {
    Q_OBJECT
public:
    explicit SettingsBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    static const QStringList& languageChoices();
    static const QStringList& modelChoices();
    static const QStringList& sttModelChoices();
    // "AUTO" for auto; otherwise the flag and native name of the language the code reads as.
    static QString languageLabel(const QString& code, const LocalizationService* localization);

    SettingsSegmentButton* interviewButton() const { return interview_; }
    SettingsSegmentButton* dictationButton() const { return dictation_; }
    SettingsSelect* languageSelect() const { return language_; }
    SettingsGlassSection* modelSection() const { return modelSection_; }
    SettingsSelect* modelSelect() const { return model_; }
    SettingsSelect* sttSelect() const { return stt_; }
    SettingsGlassSection* systemAudioSection() const { return systemAudioSection_; }
    SettingsSegmentButton* systemAudioOnButton() const { return audioOn_; }
    SettingsSegmentButton* systemAudioOffButton() const { return audioOff_; }
    SettingsGlassSection* conversationsSection() const { return conversationsSection_; }
    SettingsSegmentButton* keepConversationsOnButton() const { return keepOn_; }
    SettingsSegmentButton* keepConversationsOffButton() const { return keepOff_; }
    SettingsActionButton* deleteAllConversationsButton() const { return deleteAll_; }
    ExpandableSettingsBlock* permissionsBlock() const { return permissions_; }
    ExpandableSettingsBlock* diagnosticsBlock() const { return diagnostics_; }
    SettingsActionButton* microphonePageButton() const { return micPage_; }
    SettingsActionButton* screenRecordingPageButton() const { return screenPage_; }
    SettingsActionButton* accessibilityPageButton() const { return accessibilityPage_; }
    AudioMeterRow* microphoneMeter() const { return micMeter_; }
    AudioMeterRow* systemMeter() const { return systemMeter_; }
    QLabel* accountLine() const { return account_; }

private:
    void send(QCoro::Task<Value> call);

    bool permissionsOpen_ = false;
    bool diagnosticsOpen_ = false;

    SettingsGlassSection* modeSection_;
    SettingsSegmentButton* interview_;
    SettingsSegmentButton* dictation_;
    SettingsGlassSection* languageSection_;
    SettingsSelect* language_;
    SettingsGlassSection* modelSection_;
    SettingsSelect* model_;
    SettingsGlassSection* sttSection_;
    SettingsSelect* stt_;
    SettingsGlassSection* systemAudioSection_;
    SettingsSegmentButton* audioOn_;
    SettingsSegmentButton* audioOff_;
    SettingsGlassSection* conversationsSection_;
    SettingsSegmentButton* keepOn_;
    SettingsSegmentButton* keepOff_;
    SettingsActionButton* deleteAll_;
    ExpandableSettingsBlock* permissions_;
    SettingsActionButton* micPage_;
    SettingsActionButton* screenPage_;
    SettingsActionButton* accessibilityPage_;
    ExpandableSettingsBlock* diagnostics_;
    AudioMeterRow* micMeter_;
    AudioMeterRow* systemMeter_;
    QLabel* account_;
};

}  // namespace tarvex::ui
