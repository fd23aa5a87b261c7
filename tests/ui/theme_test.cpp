#include "app/ui/theme/glass_card.h"
#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tarvex_theme.h"

#include <gtest/gtest.h>

#include <QImage>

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
