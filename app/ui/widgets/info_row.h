#pragma once

#include <QWidget>

namespace tarvex::ui {

class ElidedLabel;

// A label at the left in muted text and its value at the right in semi-bold text.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    explicit InfoRow(QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    QString label() const;
    QString value() const;

private:
    ElidedLabel* label_;
    ElidedLabel* value_;
};

}  // namespace tarvex::ui
