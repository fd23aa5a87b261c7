#pragma once

#include <QAbstractButton>

namespace tarvex::ui {

// A small, fully rounded, translucent pill with one muted icon in its middle: the buttons of the
// subwindows' title rows.
class CapsuleIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;

    CapsuleIconButton(QString iconName, QString tooltip, qreal iconSize = 16, int width = 34,
                      QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    QSize sizeHint() const override { return {width_, kHeight}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconName_;
    qreal iconSize_;
    int width_;
};

// Paints the translucent pill shared by the capsule buttons and the language pill.
void paintCapsule(QPainter& p, const QAbstractButton& button);

}  // namespace tarvex::ui
