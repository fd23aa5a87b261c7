#pragma once

#include <QColor>
#include <QFrame>

namespace tarvex::theme {

// The frosted panel that frames the overlay and every subwindow: rounded, a translucent light
// fill (the window's backdrop shows through, the acrylic tint on Windows), a thin light border
// and a soft shadow. Children go inside its margins.
class GlassCard : public QFrame {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16.0;
    // Room around the card for its shadow.
    static constexpr int kShadowMargin = 8;

    explicit GlassCard(QWidget* parent = nullptr);

    void setFill(QColor fill);
    QColor fill() const { return fill_; }
    // Without a compositor a window cannot be see-through: the card then fills the window, opaque,
    // and cuts the window's corners to its own shape instead of drawing a shadow.
    void setComposited(bool composited);
    bool isComposited() const { return composited_; }
    // Room left around the card for its shadow: kShadowMargin, or 0 when not composited.
    int shadowMargin() const { return composited_ ? kShadowMargin : 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateWindowMask();

    bool composited_ = true;
    QColor fill_ = QColor(255, 255, 255, 214);
    QColor border_ = QColor(255, 255, 255, 235);
};

}  // namespace tarvex::theme
