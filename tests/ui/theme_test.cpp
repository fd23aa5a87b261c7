#include "app/ui/theme/glass_card.h"
#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tarvex_theme.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

using namespace tarvex::theme;

namespace {

int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ++count;
    return count;
}

}  // namespace

TEST(MaterialIcons, DrawsNamedGlyphsFromTheBuiltInFont) {
    ASSERT_TRUE(MaterialIcons::available());
    const QImage settings = MaterialIcons::pixmap("settings", 24, Qt::black).toImage();
    const QImage close = MaterialIcons::pixmap("close", 24, Qt::black).toImage();
    EXPECT_GT(opaquePixels(settings), 40) << "a glyph, not an empty box";
    EXPECT_GT(opaquePixels(close), 20);
    EXPECT_NE(settings, close) << "the ligature picks the glyph by name";
    // The same icon for a 1.5 scale has 1.5 times the pixels, drawn sharp, not scaled up.
    const QPixmap large = MaterialIcons::pixmap("settings", 24, Qt::black, 1.5);
    EXPECT_EQ(large.size(), QSize(36, 36));
    EXPECT_EQ(large.deviceIndependentSize(), QSizeF(24, 24));
}

TEST(TarvexTheme, LightSchemeAndBodyText) {
    const TarvexTheme& t = TarvexTheme::light();
    EXPECT_EQ(t.primary.rgba(), 0xFF657184u);
    EXPECT_EQ(t.secondary.rgba(), 0xFF8792A2u);
    EXPECT_EQ(t.error.rgba(), 0xFFB00020u);
    EXPECT_EQ(t.surface.rgba(), 0xFFF3F4F6u);
    EXPECT_EQ(t.onSurface.rgba(), 0xFF111111u);
    EXPECT_EQ(t.bodyFont().pixelSize(), 13);
    EXPECT_EQ(t.bodyLineSpacing(), 18);  // 13 × 1.35, rounded
}

TEST(GlassCard, IsTranslucentInsideAndClearOutsideItsCorners) {
    GlassCard card;
    card.resize(200, 120);
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb centre = image.pixel(100, 60);
    EXPECT_GT(qAlpha(centre), 150);
    EXPECT_LT(qAlpha(centre), 255) << "the backdrop shows through";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corners leave the corner clear";
}

namespace {

// The shadow's alpha down the middle column of a card, from under its border to the widget's edge.
std::vector<int> shadowBelow(const QImage& image, int cardBottom) {
    std::vector<int> out;
    for (int y = cardBottom + 2; y < image.height(); ++y)
        out.push_back(qAlpha(image.pixel(image.width() / 2, y)));
    return out;
}

QImage rendered(GlassCard& card) {
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

TEST(GlassCard, ASoftShadowFallsBelowTheCard) {
    GlassCard card;
    card.resize(300, 200);
    const QMargins m = card.shadowMargins();
    ASSERT_GT(m.bottom(), m.top()) << "room for a shadow that falls downwards";
    const QImage image = rendered(card);
    const int cardBottom = card.height() - m.bottom() - 1;
    const std::vector<int> below = shadowBelow(image, cardBottom);
    ASSERT_FALSE(below.empty());
    // Fading out gradually: many levels, each a small step, never darker further away.
    int levels = 0;
    for (std::size_t i = 1; i < below.size(); ++i) {
        EXPECT_LE(below[i], below[i - 1]) << "at " << i;
        EXPECT_LE(below[i - 1] - below[i], 6) << "a hard edge at " << i;
        if (below[i] != below[i - 1]) ++levels;
    }
    EXPECT_GE(levels, 10) << "a blur, not a ring";
    EXPECT_GT(below.front(), 15) << "visible right under the card";
    // The shadow is offset downwards: darker below the card than above it or at its sides.
    const int above = qAlpha(image.pixel(card.width() / 2, m.top() - 2));
    const int side = qAlpha(image.pixel(m.left() - 2, card.height() / 2));
    EXPECT_GT(below[1], above + 10);
    EXPECT_GT(below[1], side);
    EXPECT_GT(side, 0) << "a blur spreads sideways too";
}

TEST(GlassCard, WithoutACompositorItFillsTheWindowWithNoShadow) {
    GlassCard card;
    card.setComposited(false);
    card.resize(300, 200);
    EXPECT_EQ(card.shadowMargins(), QMargins());
    EXPECT_EQ(card.contentsMargins(), QMargins());
    const QImage image = rendered(card);
    EXPECT_EQ(qAlpha(image.pixel(150, 198)), 255) << "opaque to the edge";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "corners cut round";
}
