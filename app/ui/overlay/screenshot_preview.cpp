#include "screenshot_preview.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/capsule_icon_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarvex::ui {

// A rounded image that acts as a button.
class ClickableThumbnail : public QAbstractButton {
public:
    static constexpr QSize kSize{64, 44};
    explicit ClickableThumbnail(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kSize);
        setCursor(Qt::PointingHandCursor);
    }
    void setImage(QImage image) {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        p.setClipPath(clip);
        p.fillRect(rect(), QColor(0, 0, 0, 18));
        if (!image_.isNull()) {
            // Cover the box, keeping the capture's proportions.
            const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(
                QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            p.drawImage(target, image_);
        }
        p.setClipping(false);
        p.setPen(QPen(theme::Tones::panelBorder(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
    }

private:
    QImage image_;
};

ScreenshotPreview::ScreenshotPreview(QWidget* parent)
    : QFrame(parent),
      thumbnail_(new ClickableThumbnail(this)),
      openLabel_(new QLabel(this)),
      note_(new QLabel(this)),
      remove_(new CapsuleIconButton(QStringLiteral("close"), QString(), 14, 26, this)) {
    setObjectName(QStringLiteral("ScreenshotPreview"));
    auto* photo = new QLabel(this);
    photo->setPixmap(theme::MaterialIcons::pixmap(QStringLiteral("photo"), 14, theme::Tones::icon(),
                                                  devicePixelRatioF()));
    openLabel_->setObjectName(QStringLiteral("PreviewLabel"));
    openLabel_->setTextFormat(Qt::PlainText);
    openLabel_->setWordWrap(true);
    note_->setObjectName(QStringLiteral("MutedSmall"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(photo, 0, Qt::AlignTop);
    top->addWidget(openLabel_, 1);
    top->addWidget(remove_, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addLayout(top);
    text->addWidget(note_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);
    row->addWidget(thumbnail_, 0, Qt::AlignTop);
    row->addLayout(text, 1);

    connect(thumbnail_, &QAbstractButton::clicked, this, &ScreenshotPreview::openRequested);
    connect(remove_, &QAbstractButton::clicked, this, &ScreenshotPreview::removeRequested);
}

void ScreenshotPreview::setPng(const QByteArray& png) {
    if (png == png_) return;
    png_ = png;
    thumbnail_->setImage(QImage::fromData(png, "PNG"));
}

void ScreenshotPreview::setTexts(const QString& openLabel, const QString& note) {
    openLabel_->setText(openLabel);
    note_->setText(note);
}

QAbstractButton* ScreenshotPreview::thumbnail() const {
    return thumbnail_;
}

}  // namespace tarvex::ui
