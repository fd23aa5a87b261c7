#pragma once

#include <QWidget>

class QLabel;

namespace tarvex::ui {

class TinyIconActionButton;

// A whole-number setting: its title, a minus button, the value centred in a 76-pixel field and a
// plus button. Minus works only while value − step stays at or above the minimum, plus only while
// value + step stays at or below the maximum; each asks for the value one step away. A value
// outside the range is shown as it is.
class NumberStepperRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 76;

    NumberStepperRow(qint64 minimum, qint64 maximum, qint64 step, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setValue(qint64 value);
    qint64 value() const { return value_; }
    QString shownValue() const;
    TinyIconActionButton* minusButton() const { return minus_; }
    TinyIconActionButton* plusButton() const { return plus_; }

signals:
    void valueRequested(qint64 value);

private:
    qint64 minimum_;
    qint64 maximum_;
    qint64 step_;
    qint64 value_ = 0;
    QLabel* title_;
    TinyIconActionButton* minus_;
    QLabel* field_;
    TinyIconActionButton* plus_;
};

}  // namespace tarvex::ui
