#pragma once

#include <QAbstractButton>

namespace tarvex::ui {

// One segment of a settings choice with a one-line label (cut with an ellipsis), darker when
// selected, at half opacity and inert when disabled.
class SettingsSegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look {
        // A rounded button 34 pixels high that shares its row's width with the others.
        segment,
        // A small, fully rounded pill 28 pixels high with a 12-pixel label, as wide as its
        // label in bold, so it keeps its width when the selection moves.
        pill,
    };
    static constexpr int kHeight = 34;
    static constexpr int kPillHeight = 28;

    explicit SettingsSegmentButton(QWidget* parent = nullptr);
    explicit SettingsSegmentButton(Look look, QWidget* parent = nullptr);

    Look look() const { return look_; }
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
    QFont labelFont(bool selected) const;

    Look look_;
    bool selected_ = false;
};

}  // namespace tarvex::ui
