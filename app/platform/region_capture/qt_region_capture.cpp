#include "app/platform/region_capture/qt_region_capture.h"

#include "app/platform/region_capture/region_selection_window.h"
#include "app/support/callback_awaiter.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>

#include <qcoro/qcorotimer.h>

#include <memory>
#include <stdexcept>

namespace tarvex {

namespace {

void writePng(const QString& path, const QImage& image) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());
    // A picture of the user's screen: readable by the user alone from the moment it exists.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    if (!image.save(&file, "PNG")) {
        file.close();
        file.remove();
        throw std::runtime_error("cannot encode the PNG " + path.toStdString());
    }
}

}  // namespace

QCoro::Task<std::optional<QString>> QtRegionCapture::captureRegion(QString path) {
    if (*busy_) throw std::runtime_error("a region selection is already open");
    const std::shared_ptr<bool> busy = busy_;
    *busy = true;
    const struct Release {
        std::shared_ptr<bool> flag;
        ~Release() { *flag = false; }
    } release{busy};
    co_await QCoro::sleepFor(kSettleDelay);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) throw std::runtime_error("no screen to capture");
    const QPixmap picture = screen->grabWindow(0);
    if (picture.isNull()) throw std::runtime_error("the screen could not be grabbed");

    QPointer<RegionSelectionWindow> window;
    // Named, not a temporary in the await: GCC 12 destroys such a temporary twice.
    std::function<void(std::function<void(std::optional<QRect>)>)> start =
        [&window, picture, screen](std::function<void(std::optional<QRect>)> report) {
            window = new RegionSelectionWindow(picture, screen, std::move(report));
            window->start();
        };
    const std::optional<QRect> region =
        co_await awaitCallback<std::optional<QRect>>(std::move(start));
    if (window) window->deleteLater();
    if (!region) co_return std::nullopt;
    writePng(path, picture.copy(*region).toImage());
    co_return path;
}

}  // namespace tarvex
