#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace tarvex::ui {

// The large rounded button of the overlay's action block: an icon and a bold label, an optional
// pill at its right end (a shortcut), and a busy look with a spinner in place of the icon.
// `filled` is the dark primary look, otherwise a light outlined one.
class ActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit ActionButton(bool filled, QWidget* parent = nullptr);

    void setIconName(const QString& name);
    QString iconName() const { return iconName_; }
    void setLabel(const QString& label);
    QString label() const { return text(); }
    void setTrailingPill(const QString& text);
    QString trailingPill() const { return pill_; }
    void setBusy(bool busy);
    void setFilled(bool filled);
    bool isFilled() const { return filled_; }
    bool isBusy() const { return busy_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    bool filled_;
    QString iconName_;
    QString pill_;
    bool busy_ = false;
    qreal spin_ = 0.0;
    QVariantAnimation spinner_;
};

}  // namespace tarvex::ui
