#pragma once

#include "app/localization/app_language.h"

#include <QAbstractButton>

class QMenu;

namespace tarvex::ui {

// The UI language chooser of the settings window's title row: a pill with a globe, the current
// language's flag and short label; a tap opens the 26 languages in menu order with their native
// names and a check mark at the current one.
class AppLanguagePill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;
    static constexpr int kMenuRowHeight = 48;

    explicit AppLanguagePill(AppLanguage current, QWidget* parent = nullptr);

    void setLanguage(AppLanguage language);
    AppLanguage language() const { return language_; }
    // The menu a tap opens, built anew each time.
    QMenu* buildMenu(QWidget* parent) const;

    QSize sizeHint() const override;

signals:
    void languageChosen(tarvex::AppLanguage language);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openMenu();
    QString caption() const;

    AppLanguage language_;
};

}  // namespace tarvex::ui
