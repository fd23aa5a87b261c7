#pragma once

#include <QWidget>

class QLabel;

namespace tarvex::ui {

class ElidedLabel;

// An activity line for one audio source: its label at the left, "ON" or "0" at the right, and a
// thin rounded bar below, filled to 62 % while active and 8 % otherwise. It shows the flag only,
// not a measured level.
class AudioMeterRow : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kActiveFill = 0.62;
    static constexpr qreal kIdleFill = 0.08;

    explicit AudioMeterRow(QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setActive(bool active);
    bool isActive() const { return active_; }
    QString valueText() const;
    qreal fill() const { return active_ ? kActiveFill : kIdleFill; }

private:
    class Bar;
    ElidedLabel* label_;
    QLabel* value_;
    Bar* bar_;
    bool active_ = false;
};

}  // namespace tarvex::ui
