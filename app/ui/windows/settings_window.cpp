#include "settings_window.h"

#include "app/localization/app_language.h"
#include "app/localization/localization_service.h"
#include "app/ui/widgets/audio_meter_row.h"
#include "app/ui/widgets/expandable_settings_block.h"
#include "app/ui/widgets/scroll_column.h"
#include "app/ui/widgets/settings_action_button.h"
#include "app/ui/widgets/settings_glass_section.h"
#include "app/ui/widgets/settings_segment_button.h"
#include "app/ui/widgets/settings_select.h"
#include "app/ui/windows/body_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvex::ui {

namespace {

const QString kAuto = QStringLiteral("auto");
const QString kDefaultModel = QStringLiteral("gpt-5-nano");
const QString kDefaultSttModel = QStringLiteral("gpt-4o-transcribe");

SettingsGlassSection* sectionWith(QWidget* parent, std::initializer_list<QWidget*> row) {
    auto* section = new SettingsGlassSection(parent);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QWidget* w : row) line->addWidget(w, 1);
    section->content()->addLayout(line);
    return section;
}

}  // namespace

const QStringList& SettingsBody::languageChoices() {
    static const QStringList list = [] {
        QStringList out{kAuto};
        for (AppLanguage language : kAllAppLanguages) out << AppLanguageX::code(language);
        return out;
    }();
    return list;
}

const QStringList& SettingsBody::modelChoices() {
    static const QStringList list{kDefaultModel,
                                  QStringLiteral("gpt-5-mini"),
                                  QStringLiteral("gpt-5.1-codex-mini"),
                                  QStringLiteral("gpt-4o"),
                                  QStringLiteral("gpt-4-turbo"),
                                  QStringLiteral("gpt-5.2"),
                                  QStringLiteral("gpt-5.4"),
                                  QStringLiteral("gpt-5.5")};
    return list;
}

const QStringList& SettingsBody::sttModelChoices() {
    static const QStringList list{kDefaultSttModel, QStringLiteral("gpt-4o-mini-transcribe")};
    return list;
}

QString SettingsBody::languageLabel(const QString& code, const LocalizationService* localization) {
    if (code == kAuto) return uiText(localization, "settings.language.auto");
    const AppLanguage language = AppLanguageX::fromRaw(code);
    return AppLanguageX::flag(language) + QLatin1Char(' ') + AppLanguageX::nativeName(language);
}

SettingsBody::SettingsBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      interview_(new SettingsSegmentButton),
      dictation_(new SettingsSegmentButton),
      language_(new SettingsSelect),
      model_(new SettingsSelect),
      stt_(new SettingsSelect),
      audioOn_(new SettingsSegmentButton),
      audioOff_(new SettingsSegmentButton),
      keepOn_(new SettingsSegmentButton),
      keepOff_(new SettingsSegmentButton),
      deleteAll_(new SettingsActionButton),
      permissions_(new ExpandableSettingsBlock),
      micPage_(new SettingsActionButton),
      screenPage_(new SettingsActionButton),
      accessibilityPage_(new SettingsActionButton),
      diagnostics_(new ExpandableSettingsBlock),
      micMeter_(new AudioMeterRow),
      systemMeter_(new AudioMeterRow),
      account_(new QLabel) {
    auto* scroll = new ScrollColumn(12, this);
    QWidget* page = scroll->content();
    modeSection_ = sectionWith(page, {interview_, dictation_});
    languageSection_ = sectionWith(page, {language_});
    modelSection_ = sectionWith(page, {model_});
    sttSection_ = sectionWith(page, {stt_});
    systemAudioSection_ = sectionWith(page, {audioOn_, audioOff_});
    conversationsSection_ = sectionWith(page, {keepOn_, keepOff_});
    conversationsSection_->content()->addWidget(deleteAll_);
    for (SettingsActionButton* b : {micPage_, screenPage_, accessibilityPage_})
        permissions_->content()->addWidget(b);
    permissions_->content()->setSpacing(6);
    diagnostics_->content()->addWidget(micMeter_);
    diagnostics_->content()->addWidget(systemMeter_);
    diagnostics_->content()->setSpacing(10);
    account_->setObjectName(QStringLiteral("MutedText"));
    account_->setAlignment(Qt::AlignCenter);
    account_->setWordWrap(true);

    QVBoxLayout* column = scroll->column();
    for (QWidget* w : std::initializer_list<QWidget*>{
             modeSection_, languageSection_, modelSection_, sttSection_, systemAudioSection_,
             conversationsSection_, permissions_, diagnostics_, account_})
        column->addWidget(w);
    column->addStretch(1);
    permissions_->setVisible(this->context().systemPrivacyPages);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    const LocalizationService* l = this->context().localization;
    language_->setValues(languageChoices(),
                         [l](const QString& code) { return languageLabel(code, l); });
    model_->setValues(modelChoices(), {});
    stt_->setValues(sttModelChoices(), {});

    const MainWindowCalls calls = this->context().calls;
    connect(interview_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.setAppMode(QStringLiteral("interview"))); });
    connect(dictation_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.setAppMode(QStringLiteral("whisper"))); });
    connect(language_, &SettingsSelect::chosen, this,
            [this, calls](const QString& code) { send(calls.setLanguage(code)); });
    connect(model_, &SettingsSelect::chosen, this,
            [this, calls](const QString& model) { send(calls.setModel(model)); });
    connect(stt_, &SettingsSelect::chosen, this,
            [this, calls](const QString& model) { send(calls.setSttModel(model)); });
    connect(audioOn_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.setSystemAudioEnabled(true)); });
    connect(audioOff_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.setSystemAudioEnabled(false)); });
    connect(keepOn_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.setKeepConversations(true)); });
    connect(keepOff_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.setKeepConversations(false)); });
    connect(deleteAll_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.deleteAllConversations()); });
    connect(micPage_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.openPermissionSettings(QStringLiteral("microphone"))); });
    connect(screenPage_, &QAbstractButton::clicked, this, [this, calls] {
        send(calls.openPermissionSettings(QStringLiteral("screen_recording")));
    });
    connect(accessibilityPage_, &QAbstractButton::clicked, this,
            [this, calls] { send(calls.openPermissionSettings(QStringLiteral("accessibility"))); });
    connect(permissions_, &ExpandableSettingsBlock::toggleRequested, this, [this] {
        permissionsOpen_ = !permissionsOpen_;
        permissions_->setOpen(permissionsOpen_);
    });
    connect(diagnostics_, &ExpandableSettingsBlock::toggleRequested, this, [this] {
        diagnosticsOpen_ = !diagnosticsOpen_;
        diagnostics_->setOpen(diagnosticsOpen_);
    });
}

void SettingsBody::send(QCoro::Task<Value> call) {
    // The displayed state changes only with the next push; a failed call leaves it as it was.
    [](QCoro::Task<Value> c) -> QCoro::Task<> {
        co_await attempt(std::move(c), "settings");
    }(std::move(call));
}

void SettingsBody::showState(const StateView& state) {
    const LocalizationService* l = context().localization;
    const bool dictation = state.isDictationMode();
    const bool running = dictation ? state.isWhisperDictationActive() : state.isInterviewActive();

    modeSection_->setTitle(uiText(l, "settings.mode"));
    interview_->setLabel(uiText(l, "settings.mode.interview"));
    dictation_->setLabel(uiText(l, "settings.mode.dictation"));
    interview_->setSelected(!dictation);
    dictation_->setSelected(dictation);

    languageSection_->setTitle(uiText(l, "settings.language"));
    QString language = state.selectedLanguage().trimmed().toLower();
    if (!languageChoices().contains(language)) language = kAuto;
    language_->setCurrentValue(language);

    modelSection_->setTitle(uiText(l, "settings.model"));
    modelSection_->setVisible(!dictation);
    QString model = state.selectedModel().trimmed().toLower();
    if (!modelChoices().contains(model)) model = kDefaultModel;
    model_->setCurrentValue(model);

    sttSection_->setTitle(uiText(l, "settings.stt"));
    stt_->setCurrentValue(state.selectedSttModel().value_or(kDefaultSttModel));

    for (QWidget* w :
         std::initializer_list<QWidget*>{interview_, dictation_, language_, model_, stt_})
        w->setEnabled(!running);

    const bool systemActive = state.isSystemAudioActive();
    const bool systemEnabled = state.systemAudioEnabled();
    systemAudioSection_->setTitle(uiText(l, "settings.systemAudio"));
    systemAudioSection_->setTrailingStatus(
        uiText(l, systemActive ? "settings.active" : "settings.idle"));
    audioOn_->setLabel(uiText(l, "settings.on"));
    audioOff_->setLabel(uiText(l, "settings.off"));
    audioOn_->setSelected(systemEnabled);
    audioOff_->setSelected(!systemEnabled);

    const bool keep = state.keepConversations();
    conversationsSection_->setTitle(uiText(l, "settings.conversations"));
    keepOn_->setLabel(uiText(l, "settings.on"));
    keepOff_->setLabel(uiText(l, "settings.off"));
    keepOn_->setSelected(keep);
    keepOff_->setSelected(!keep);
    deleteAll_->setLabel(uiText(l, "settings.conversations.deleteAll"));
    deleteAll_->setEnabled(!state.conversations().empty());

    permissions_->setTitle(uiText(l, "settings.permissions.title"));
    micPage_->setLabel(uiText(l, "settings.permissions.microphone"));
    screenPage_->setLabel(uiText(l, "settings.permissions.screenRecording"));
    accessibilityPage_->setLabel(uiText(l, "settings.permissions.accessibility"));

    diagnostics_->setTitle(uiText(l, "audioDiagnostics.title"));
    micMeter_->setLabel(uiText(l, "audioDiagnostics.mic"));
    micMeter_->setActive(running);
    systemMeter_->setLabel(uiText(l, "audioDiagnostics.system"));
    systemMeter_->setActive(systemActive);

    account_->setText(uiText(
        l, state.isSignedIn() ? "settings.account.signedIn" : "settings.account.notSignedIn"));
}

}  // namespace tarvex::ui
