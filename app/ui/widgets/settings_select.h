#pragma once

#include "app/ui/widgets/choice_popup.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace tarvex::ui {

// A select field of the settings screens: a rounded field 34 pixels high with the label of the
// current value and a down arrow. A tap opens the list of values with a check mark at the current
// one; a current value that is not in the list is shown by its label, and then no entry is
// checked. Choosing an entry reports it, also when it is the current one. Half opacity and inert
// when disabled.
class SettingsSelect : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;
    using LabelFor = std::function<QString(const QString& value)>;

    explicit SettingsSelect(QWidget* parent = nullptr);

    void setValues(const QStringList& values, LabelFor labelFor);
    void setCurrentValue(const QString& value);
    QString currentValue() const { return current_; }
    QStringList values() const { return values_; }
    // The current value's label as drawn at the current width.
    QString shownLabel() const;
    // Builds and shows the list; it deletes itself when closed.
    ChoicePopup* openPopup();
    ChoicePopup* popup() const { return popup_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString labelOf(const QString& value) const;

    QStringList values_;
    LabelFor labelFor_;
    QString current_;
    QPointer<ChoicePopup> popup_;
};

}  // namespace tarvex::ui
