#pragma once

#include <QAbstractButton>

namespace tarvex::ui {

// A full-width button 34 pixels high with a one-line label (cut with an ellipsis): outlined, or
// filled in the dark primary tone for the one main action of a screen.
class SettingsActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;
    enum class Look { outlined, filled };

    explicit SettingsActionButton(Look look = Look::outlined, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    Look look_;
};

}  // namespace tarvex::ui
