#pragma once

#include <QAbstractButton>

namespace tarvex::ui {

// One segment of a settings choice: a rounded button 34 pixels high with a one-line label (cut
// with an ellipsis), darker when selected, at half opacity and inert when disabled.
class SettingsSegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    explicit SettingsSegmentButton(QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The label as drawn at the current width.
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    bool selected_ = false;
};

}  // namespace tarvex::ui
