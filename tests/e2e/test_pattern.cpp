// A full-screen window showing a pattern in which every pixel tells its own position: red is x
// modulo 256, green is y modulo 256, blue is 16·(x / 256) + (y / 256). Pixel-exact: it runs without
// scaling whatever the environment says.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class Pattern final : public QWidget {
public:
    Pattern() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setWindowTitle(QStringLiteral("tarvex-test-pattern"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x % 256, y % 256, 16 * (x / 256) + (y / 256));
        }
        QPainter(this).drawImage(0, 0, image);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    Pattern pattern;
    pattern.setGeometry(QGuiApplication::primaryScreen()->geometry());
    pattern.showFullScreen();
    return app.exec();
}
