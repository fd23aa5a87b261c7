#pragma once

#include <QParallelAnimationGroup>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace tarvex::ui {

// Shows and hides one child with a fade and a height change (and a small downward slide when it
// comes in), so the blocks below move smoothly instead of jumping.
class RevealBox : public QWidget {
    Q_OBJECT
public:
    RevealBox(QWidget* child, int inMs, int outMs, int slidePx = 0, QWidget* parent = nullptr);

    // The first call only sets the state, without animating.
    void setRevealed(bool revealed);
    bool isRevealed() const { return revealed_; }
    QWidget* child() const { return child_; }
    bool isAnimating() const { return group_.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int childHeight() const;
    void placeChild();
    void finish();

    QWidget* child_;
    int inMs_;
    int outMs_;
    int slidePx_;
    bool revealed_ = false;
    bool initialised_ = false;
    qreal progress_ = 0.0;  // 0 hidden, 1 shown
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QParallelAnimationGroup group_;
};

}  // namespace tarvex::ui
