#pragma once

#include <QAbstractButton>

#include <optional>

namespace tarvex::ui {

// The compact outlined button of the screens: a 14-pixel icon and a bold one-line label that is
// cut with an ellipsis when it does not fit. `selected` gives it a darker fill and border.
class TinyActionButton : public QAbstractButton {
    Q_OBJECT
public:
    TinyActionButton(QString iconName, QString label, QWidget* parent = nullptr);

    void setIconName(const QString& name);
    QString iconName() const { return iconName_; }
    void setLabel(const QString& label);
    QString label() const { return text(); }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // A fixed width; none lets the label decide.
    void setFixedButtonWidth(std::optional<int> width);
    // The label as drawn at the current width.
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    QRect labelRect() const;

    QString iconName_;
    bool selected_ = false;
    std::optional<int> fixedWidth_;
};

// A 32 x 32 icon-only button in the same compact style; its meaning is in its tooltip.
class TinyIconActionButton : public QAbstractButton {
    Q_OBJECT
public:
    TinyIconActionButton(QString iconName, QString tooltip, QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconName_;
};

// Paints the compact outlined frame both buttons share.
void paintCompactFrame(QPainter& p, const QAbstractButton& button, bool selected);

}  // namespace tarvex::ui
