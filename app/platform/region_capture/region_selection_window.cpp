#include "app/platform/region_capture/region_selection_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tarvex {

namespace {

const QColor kShade(0, 0, 0, 110);
const QColor kFrame(0x65, 0x71, 0x84);

}  // namespace

RegionSelectionWindow::RegionSelectionWindow(QPixmap screenPicture, QScreen* screen, Report report)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(std::move(screenPicture)),
      screenGeometry_(screen ? screen->geometry()
                             : QRect(QPoint(), picture_.deviceIndependentSize().toSize())),
      report_(std::move(report)) {
    setObjectName(QStringLiteral("RegionSelectionWindow"));
    setWindowTitle(QStringLiteral("tarvex region selection"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    if (screen) setScreen(screen);
    setGeometry(screenGeometry_);
}

RegionSelectionWindow::~RegionSelectionWindow() {
    // Whoever waits for the selection is never left waiting.
    finish(std::nullopt);
}

void RegionSelectionWindow::start() {
    showFullScreen();
    raise();
    activateWindow();
    grabKeyboard();
}

QRect RegionSelectionWindow::pictureRegion(QPointF from, QPointF to) const {
    // The picture holds the screen's device pixels; this window measures in logical ones.
    const qreal sx =
        screenGeometry_.width() > 0 ? picture_.width() / qreal(screenGeometry_.width()) : 1;
    const qreal sy =
        screenGeometry_.height() > 0 ? picture_.height() / qreal(screenGeometry_.height()) : 1;
    const int left = int(std::lround(std::min(from.x(), to.x()) * sx));
    const int right = int(std::lround(std::max(from.x(), to.x()) * sx));
    const int top = int(std::lround(std::min(from.y(), to.y()) * sy));
    const int bottom = int(std::lround(std::max(from.y(), to.y()) * sy));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(picture_.rect());
}

void RegionSelectionWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), picture_);
    QRectF selection;
    if (anchor_) selection = QRectF(*anchor_, current_).normalized();
    // Shade everything but the selection.
    QPainterPath shade;
    shade.addRect(QRectF(rect()));
    if (!selection.isEmpty()) shade.addRect(selection);
    painter.fillPath(shade, kShade);
    if (!selection.isEmpty()) {
        painter.setPen(QPen(kFrame, 2));
        painter.drawRect(selection);
    }
}

void RegionSelectionWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        finish(std::nullopt);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    anchor_ = event->position();
    current_ = event->position();
    update();
}

void RegionSelectionWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!anchor_) return;
    current_ = event->position();
    update();
}

void RegionSelectionWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !anchor_) return;
    const QRect region = pictureRegion(*anchor_, event->position());
    anchor_.reset();
    finish(region.isEmpty() ? std::nullopt : std::optional<QRect>(region));
}

void RegionSelectionWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegionSelectionWindow::closeEvent(QCloseEvent* event) {
    finish(std::nullopt);
    QWidget::closeEvent(event);
}

void RegionSelectionWindow::finish(std::optional<QRect> region) {
    if (!report_) return;
    releaseKeyboard();
    hide();
    auto report = std::move(report_);
    report_ = {};
    report(region);
}

}  // namespace tarvex
