#pragma once

#include "app/localization/app_language.h"

#include <QAbstractButton>

namespace tarvex::ui {

class ChoicePopup;

// The UI language chooser of the settings window's title row: a pill with a globe, the current
// language's flag and short label; a tap opens a scrolling list below it with the 26 languages in
// menu order, their native names and a check mark at the current one.
class AppLanguagePill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;

    explicit AppLanguagePill(AppLanguage current, QWidget* parent = nullptr);

    void setLanguage(AppLanguage language);
    AppLanguage language() const { return language_; }
    // Opens the list a tap opens (built anew each time); it deletes itself when closed.
    ChoicePopup* openPopup();

    QSize sizeHint() const override;

signals:
    void languageChosen(tarvex::AppLanguage language);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption() const;

    AppLanguage language_;
};

}  // namespace tarvex::ui
