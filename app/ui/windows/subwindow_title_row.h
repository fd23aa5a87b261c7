#pragma once

#include "app/localization/app_language.h"
#include "app/windowing/window_args.h"

#include <QWidget>

class QLabel;

namespace tarvex::ui {

class AppLanguagePill;
class CapsuleIconButton;
class ElidedLabel;

// The subwindows' title row: kind icon, bold title, for the settings window (with a main window)
// the language pill and the hotkeys and tuning buttons, and the close button. It is the
// window's drag area.
class SubwindowTitleRow : public QWidget {
    Q_OBJECT
public:
    SubwindowTitleRow(WindowKind kind, bool withSettingsControls, QWidget* parent = nullptr);

    struct Texts {
        QString title;
        QString hotkeys;
        QString voiceSettings;
        QString close;
    };
    void setTexts(const Texts& texts);
    void setLanguage(AppLanguage language);

    QString title() const;
    AppLanguagePill* languagePill() const { return pill_; }
    CapsuleIconButton* hotkeysButton() const { return hotkeys_; }
    CapsuleIconButton* voiceSettingsButton() const { return voiceSettings_; }
    CapsuleIconButton* closeButton() const { return close_; }

signals:
    void languageChosen(tarvex::AppLanguage language);
    void hotkeysRequested();
    void voiceSettingsRequested();
    void closeRequested();
    void dragRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ElidedLabel* title_;
    AppLanguagePill* pill_ = nullptr;
    CapsuleIconButton* hotkeys_ = nullptr;
    CapsuleIconButton* voiceSettings_ = nullptr;
    CapsuleIconButton* close_;
};

}  // namespace tarvex::ui
