#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace tarvex::ui {

enum class HoverShape { circle, capsule };

// A quiet icon button of the window chrome (close, settings): no background until the pointer is
// over it, then a faint circle or capsule and a slightly larger, darker icon.
class HoverIconButton : public QAbstractButton {
    Q_OBJECT
public:
    HoverIconButton(QString iconName, HoverShape shape, QWidget* parent = nullptr);

    void setIconName(const QString& name);
    QString iconName() const { return iconName_; }
    HoverShape shape() const { return shape_; }
    bool isHovered() const { return hovered_; }
    // The icon's current scale, 1.0 at rest and 1.1 under the pointer once the change has run.
    qreal iconScale() const { return scale_; }

    QSize sizeHint() const override { return {34, 28}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QString iconName_;
    HoverShape shape_;
    bool hovered_ = false;
    qreal scale_ = 1.0;
    QVariantAnimation scaleAnimation_;
};

}  // namespace tarvex::ui
