#pragma once

#include <QTimeLine>
#include <QWidget>

namespace tarvex::ui {

// The activity light of the overlay's header: a grey dot at rest; while something is listening a
// green core that breathes (600 ms out, 600 ms back) over a faint green halo.
class StatusDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 600;
    // 25 frames a second: smooth for a slow breath, and the program stays idle between them.
    static constexpr int kFrameMs = 40;

    explicit StatusDot(bool active = false, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isPulsing() const { return pulse_.state() == QTimeLine::Running; }
    // The pulse value v, 0 at rest.
    qreal pulseValue() const { return value_; }

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A hidden dot (its window hidden or minimised) holds its breath: every frame costs a
    // repaint and a flush to the window system.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool active_ = false;
    bool hidden_ = false;
    qreal value_ = 0.0;
    QTimeLine pulse_{2 * kPulseMs};
};

}  // namespace tarvex::ui
