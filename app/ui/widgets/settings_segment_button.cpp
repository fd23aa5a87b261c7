#include "settings_segment_button.h"

#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

namespace {
constexpr int kPadding = 10;
constexpr qreal kRadius = 10.0;
}  // namespace

SettingsSegmentButton::SettingsSegmentButton(QWidget* parent) : QAbstractButton(parent) {
    focus_ring::track(this);
    setObjectName(QStringLiteral("SettingsSegmentButton"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

void SettingsSegmentButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    setToolTip(QString());
    updateGeometry();
    update();
}

void SettingsSegmentButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QFont SettingsSegmentButton::labelFont() const {
    QFont f = font();
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Medium);
    return f;
}

QString SettingsSegmentButton::shownLabel() const {
    return QFontMetrics(labelFont())
        .elidedText(text(), Qt::ElideRight, qMax(0, width() - 2 * kPadding));
}

QSize SettingsSegmentButton::sizeHint() const {
    return {2 * kPadding + QFontMetrics(labelFont()).horizontalAdvance(text()) + 2, kHeight};
}

QSize SettingsSegmentButton::minimumSizeHint() const {
    return {2 * kPadding + QFontMetrics(labelFont()).horizontalAdvance(QStringLiteral("M…")),
            kHeight};
}

void SettingsSegmentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = selected_ ? theme::Tones::selectedFill() : QColor(255, 255, 255, 150);
    if (isEnabled() && isDown())
        fill = QColor(0, 0, 0, 38);
    else if (isEnabled() && underMouse() && !selected_)
        fill = QColor(255, 255, 255, 225);
    p.setBrush(fill);
    p.setPen(QPen(selected_ ? theme::Tones::selectedBorder() : theme::Tones::outline(), 1.0));
    p.drawRoundedRect(frame, kRadius, kRadius);
    if (focus_ring::shown(*this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::Tones::blue(), 1.5));
        p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
    p.setPen(theme::Tones::text());
    p.setFont(labelFont());
    p.drawText(rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter, shownLabel());
}

}  // namespace tarvex::ui
