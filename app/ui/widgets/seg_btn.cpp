#include "seg_btn.h"

#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

namespace {
constexpr int kPadding = 12;
}  // namespace

SegBtn::SegBtn(QWidget* parent) : QAbstractButton(parent) {
    focus_ring::track(this);
    setObjectName(QStringLiteral("SegBtn"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

void SegBtn::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
    update();
}

void SegBtn::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QFont SegBtn::labelFont() const {
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    return f;
}

QSize SegBtn::sizeHint() const {
    QFont bold = labelFont();
    bold.setWeight(QFont::DemiBold);  // no width jump when the selection moves
    return {2 * kPadding + QFontMetrics(bold).horizontalAdvance(text()) + 2, kHeight};
}

QSize SegBtn::minimumSizeHint() const {
    return {2 * kPadding + QFontMetrics(labelFont()).horizontalAdvance(QStringLiteral("M…")),
            kHeight};
}

void SegBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = selected_ ? QColor(0, 0, 0, 22) : QColor(255, 255, 255, 120);
    if (isDown())
        fill = QColor(0, 0, 0, 34);
    else if (underMouse() && !selected_)
        fill = QColor(255, 255, 255, 220);
    p.setBrush(fill);
    p.setPen(QPen(selected_ ? QColor(0, 0, 0, 70) : theme::Tones::outline(), 1.0));
    p.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    if (focus_ring::shown(*this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::Tones::blue(), 1.5));
        p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), frame.height() / 2 - 1,
                          frame.height() / 2 - 1);
    }
    p.setPen(theme::Tones::text());
    p.setFont(labelFont());
    const QString shown = QFontMetrics(labelFont())
                              .elidedText(text(), Qt::ElideRight, qMax(0, width() - 2 * kPadding));
    p.drawText(rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter, shown);
}

}  // namespace tarvex::ui
