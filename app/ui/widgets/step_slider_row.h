#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace tarvex::ui {

// A decimal setting on a slider: its title and, at the right, the value with two decimals; below,
// a slider from minimum to maximum in steps. Every position the user reaches is turned into the
// nearest whole number of steps times the step: `moved` reports each one, `committed` the one the
// user let go at (a drag reports once, at its end; a click or a key reports at once).
class StepSliderRow : public QWidget {
    Q_OBJECT
public:
    StepSliderRow(double minimum, double maximum, double step, QWidget* parent = nullptr);

    // Round(v / step) × step, free of binary noise (0.6, not 0.6000000000000001).
    static double snapToStep(double value, double step);

    void setTitle(const QString& title);
    // Shows a value (clamped to the range); reports nothing.
    void setValue(double value);
    double value() const { return value_; }
    QString shownValue() const;
    int divisions() const;
    QSlider* slider() const { return slider_; }

    // The user put the slider at v: what a movement of the slider does.
    void userMovedTo(double v);

signals:
    void moved(double value);
    void committed(double value);

private:
    void showValue(double value);
    int positionOf(double value) const;

    double minimum_;
    double maximum_;
    double step_;
    double value_ = 0.0;
    QLabel* title_;
    QLabel* valueLabel_;
    QSlider* slider_;
};

}  // namespace tarvex::ui
