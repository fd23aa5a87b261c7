#include "settings_segment_button.h"

#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

namespace {

// What the two looks differ in.
struct LookStyle {
    int height;
    int padding;
    // Corner radius; 0: fully rounded (half the frame's height, as laid out).
    qreal radius;
    // 0: the widget's own font size.
    int labelPixelSize;
    QFont::Weight idleWeight;
    // Whether the width is measured with the selected (bold) label.
    bool widthAtBold;
    QSizePolicy::Policy horizontalPolicy;
    QColor selectedFill;
    QColor selectedBorder;
    QColor idleFill;
    QColor downFill;
    QColor hoverFill;
};

LookStyle styleOf(SettingsSegmentButton::Look look) {
    if (look == SettingsSegmentButton::Look::pill)
        return {SettingsSegmentButton::kPillHeight,
                12,
                0.0,
                12,
                QFont::Normal,
                true,
                QSizePolicy::Preferred,
                QColor(0, 0, 0, 22),
                QColor(0, 0, 0, 70),
                QColor(255, 255, 255, 120),
                QColor(0, 0, 0, 34),
                QColor(255, 255, 255, 220)};
    return {SettingsSegmentButton::kHeight,
            10,
            10.0,
            0,
            QFont::Medium,
            false,
            QSizePolicy::Expanding,
            theme::Tones::selectedFill(),
            theme::Tones::selectedBorder(),
            QColor(255, 255, 255, 150),
            QColor(0, 0, 0, 38),
            QColor(255, 255, 255, 225)};
}

}  // namespace

SettingsSegmentButton::SettingsSegmentButton(QWidget* parent)
    : SettingsSegmentButton(Look::segment, parent) {}

SettingsSegmentButton::SettingsSegmentButton(Look look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    focus_ring::track(this);
    setObjectName(QStringLiteral("SettingsSegmentButton"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    const LookStyle style = styleOf(look_);
    setSizePolicy(style.horizontalPolicy, QSizePolicy::Fixed);
    setFixedHeight(style.height);
}

void SettingsSegmentButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
    update();
}

void SettingsSegmentButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QFont SettingsSegmentButton::labelFont(bool selected) const {
    const LookStyle style = styleOf(look_);
    QFont f = font();
    if (style.labelPixelSize > 0) f.setPixelSize(style.labelPixelSize);
    f.setWeight(selected ? QFont::DemiBold : style.idleWeight);
    return f;
}

QString SettingsSegmentButton::shownLabel() const {
    const int padding = styleOf(look_).padding;
    return QFontMetrics(labelFont(selected_))
        .elidedText(text(), Qt::ElideRight, qMax(0, width() - 2 * padding));
}

QSize SettingsSegmentButton::sizeHint() const {
    const LookStyle style = styleOf(look_);
    const QFont measured = labelFont(style.widthAtBold || selected_);
    return {2 * style.padding + QFontMetrics(measured).horizontalAdvance(text()) + 2, style.height};
}

QSize SettingsSegmentButton::minimumSizeHint() const {
    const LookStyle style = styleOf(look_);
    return {2 * style.padding +
                QFontMetrics(labelFont(selected_)).horizontalAdvance(QStringLiteral("M…")),
            style.height};
}

void SettingsSegmentButton::paintEvent(QPaintEvent*) {
    const LookStyle style = styleOf(look_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = style.radius > 0 ? style.radius : frame.height() / 2;
    QColor fill = selected_ ? style.selectedFill : style.idleFill;
    if (isEnabled() && isDown())
        fill = style.downFill;
    else if (isEnabled() && underMouse() && !selected_)
        fill = style.hoverFill;
    p.setBrush(fill);
    p.setPen(QPen(selected_ ? style.selectedBorder : theme::Tones::outline(), 1.0));
    p.drawRoundedRect(frame, radius, radius);
    if (focus_ring::shown(*this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::Tones::blue(), 1.5));
        p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    p.setPen(theme::Tones::text());
    p.setFont(labelFont(selected_));
    p.drawText(rect().adjusted(style.padding, 0, -style.padding, 0), Qt::AlignCenter, shownLabel());
}

}  // namespace tarvex::ui
