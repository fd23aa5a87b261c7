#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QMargins>

namespace tarvex::theme {

// The frosted panel that frames the overlay and every subwindow: rounded, a translucent light
// fill (the window's backdrop shows through, the acrylic tint on Windows), a thin light border
// and a soft shadow. Children go inside its margins.
class GlassCard : public QFrame {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16.0;
    // The shadow falls 12 pixels below the card, blurred over 24.
    static constexpr int kShadowOffset = 12;
    static constexpr int kShadowBlur = 24;
    // Room around the card for its shadow: most of it below, where the shadow falls.
    static constexpr QMargins kShadowMargins{12, 8, 12, 24};

    explicit GlassCard(QWidget* parent = nullptr);

    void setFill(QColor fill);
    QColor fill() const { return fill_; }
    // Without a compositor a window cannot be see-through: the card then fills the window, opaque,
    // and cuts the window's corners to its own shape instead of drawing a shadow.
    void setComposited(bool composited);
    bool isComposited() const { return composited_; }
    // Room left around the card for its shadow: kShadowMargins, or none when not composited.
    QMargins shadowMargins() const { return composited_ ? kShadowMargins : QMargins(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateWindowMask();
    // The blurred shadow for the current size and scale, drawn once per size.
    const QImage& shadow();

    bool composited_ = true;
    QColor fill_ = QColor(255, 255, 255, 214);
    QColor border_ = QColor(255, 255, 255, 235);
    QImage shadow_;
};

}  // namespace tarvex::theme
