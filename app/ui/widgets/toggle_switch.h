#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace tarvex::ui {

// An on/off switch that shows the value it is given, not the one it was clicked to: a click only
// asks for the other value (`toggleRequested`), and the screen sets the switch when the answer
// comes back in the next state.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 22;

    explicit ToggleSwitch(QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return on_; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggleRequested(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
    bool initialised_ = false;
    qreal knob_ = 0.0;  // 0 at the left (off), 1 at the right (on)
    QVariantAnimation slide_;
};

}  // namespace tarvex::ui
