#include "glass_card.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tarvex::theme {

namespace {

// How dark the shadow is right under the card.
constexpr int kShadowAlpha = 46;

// One pass of a box blur over the alpha of a row or column of `count` pixels `stride` apart.
void boxBlurLine(uchar* alpha, int count, int stride, int radius, std::vector<int>& scratch) {
    if (radius <= 0 || count <= 0) return;
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) scratch[std::size_t(i)] = alpha[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    // Pixels beyond the ends count as clear.
    for (int i = 0; i <= radius && i < count; ++i) sum += scratch[std::size_t(i)];
    for (int i = 0; i < count; ++i) {
        alpha[i * stride] = uchar((sum + window / 2) / window);
        const int enter = i + radius + 1;
        const int leave = i - radius;
        if (enter < count) sum += scratch[std::size_t(enter)];
        if (leave >= 0) sum -= scratch[std::size_t(leave)];
    }
}

// Three box blurs in each direction come close to a Gaussian of the given sigma.
void gaussianBlurAlpha(QImage& image, qreal sigma) {
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int radius = std::max(1, int(std::lround((ideal - 1.0) / 2.0)));
    uchar* bits = image.bits();
    const int stride = int(image.bytesPerLine());
    std::vector<int> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < image.height(); ++y)
            boxBlurLine(bits + y * stride, image.width(), 1, radius, scratch);
        for (int x = 0; x < image.width(); ++x)
            boxBlurLine(bits + x, image.height(), stride, radius, scratch);
    }
}

}  // namespace

GlassCard::GlassCard(QWidget* parent) : QFrame(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(kShadowMargins);
}

void GlassCard::setFill(QColor fill) {
    fill_ = fill;
    update();
}

void GlassCard::setComposited(bool composited) {
    if (composited == composited_) return;
    composited_ = composited;
    setContentsMargins(shadowMargins());
    shadow_ = QImage();
    updateWindowMask();
    update();
}

void GlassCard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    updateWindowMask();
}

void GlassCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    shadow_ = QImage();
    updateWindowMask();
}

void GlassCard::updateWindowMask() {
    QWidget* top = window();
    // Only the window on screen is shaped: a tree being built may still be its own top level.
    if (!top || top == this || !top->isVisible()) return;
    if (composited_) {
        top->clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(mapTo(top, QPoint(0, 0)), size()), kRadius, kRadius);
    top->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

const QImage& GlassCard::shadow() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!shadow_.isNull() && shadow_.size() == pixels) return shadow_;
    // Alpha only: the blur runs over one byte a pixel, the colour comes when it is drawn.
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, kShadowAlpha));
        const QRectF card = QRectF(rect()) - kShadowMargins;
        p.drawRoundedRect(card.translated(0, kShadowOffset), kRadius, kRadius);
    }
    // A blur of 24 spreads the edge over about 24 pixels: a sigma of half of it.
    gaussianBlurAlpha(alpha, kShadowBlur / 2.0 * ratio);
    shadow_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow_.fill(Qt::transparent);
    {
        QPainter p(&shadow_);
        p.drawImage(0, 0, alpha);
    }
    shadow_.setDevicePixelRatio(ratio);
    return shadow_;
}

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!composited_) {
        // Opaque: the light fill as it would look over the light surface.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.fillPath(shape, QColor(246, 247, 249));
        p.setPen(QPen(QColor(0, 0, 0, 40), 1.0));
        p.drawPath(shape);
        return;
    }
    const QRectF card = QRectF(rect()) - kShadowMargins;
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    {
        // Only around the card: under its translucent fill the shadow would grey the glass.
        QPainterPath around;
        around.addRect(rect());
        p.save();
        p.setClipPath(around.subtracted(shape));
        p.drawImage(QPointF(0, 0), shadow());
        p.restore();
    }
    p.fillPath(shape, fill_);
    p.setPen(QPen(border_, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

}  // namespace tarvex::theme
