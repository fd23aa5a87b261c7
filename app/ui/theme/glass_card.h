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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_ = QColor(255, 255, 255, 214);
    QColor border_ = QColor(255, 255, 255, 235);
};

}  // namespace tarvex::theme
