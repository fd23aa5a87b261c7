#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QScreen;

namespace tarvex {

// A frameless top-most window over one screen that shows a still picture of it and lets the user
// drag a rectangle. Esc, a right click or a click without a drag cancel. Reports once: the region
// in the picture's own pixels, or nothing.
class RegionSelectionWindow final : public QWidget {
    Q_OBJECT
public:
    using Report = std::function<void(std::optional<QRect>)>;

    RegionSelectionWindow(QPixmap screenPicture, QScreen* screen, Report report);
    ~RegionSelectionWindow() override;

    // Covers the screen and takes the keyboard.
    void start();
    // The region of the picture that a drag between two points of this window covers.
    QRect pictureRegion(QPointF from, QPointF to) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finish(std::optional<QRect> region);

    QPixmap picture_;
    QRect screenGeometry_;
    Report report_;
    std::optional<QPointF> anchor_;
    QPointF current_;
};

}  // namespace tarvex
