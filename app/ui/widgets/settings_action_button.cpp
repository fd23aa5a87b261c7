#include "settings_action_button.h"

#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

namespace {
constexpr int kPadding = 12;
constexpr qreal kRadius = 10.0;
}  // namespace

SettingsActionButton::SettingsActionButton(Look look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    focus_ring::track(this);
    setObjectName(QStringLiteral("SettingsActionButton"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

void SettingsActionButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
    update();
}

QFont SettingsActionButton::labelFont() const {
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    return f;
}

QString SettingsActionButton::shownLabel() const {
    return QFontMetrics(labelFont())
        .elidedText(text(), Qt::ElideRight, qMax(0, width() - 2 * kPadding));
}

QSize SettingsActionButton::sizeHint() const {
    return {2 * kPadding + QFontMetrics(labelFont()).horizontalAdvance(text()) + 2, kHeight};
}

QSize SettingsActionButton::minimumSizeHint() const {
    return {2 * kPadding + QFontMetrics(labelFont()).horizontalAdvance(QStringLiteral("M…")),
            kHeight};
}

void SettingsActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool filled = look_ == Look::filled;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = filled ? theme::Tones::accent() : QColor(255, 255, 255, 150);
    QColor ink = filled ? theme::Tones::onAccent() : theme::Tones::text();
    if (!isEnabled()) {
        fill = filled ? QColor(32, 36, 44, 70) : QColor(255, 255, 255, 90);
        ink = filled ? QColor(255, 255, 255, 230) : theme::Tones::faintText();
    } else if (isDown()) {
        fill = filled ? fill.lighter(125) : QColor(0, 0, 0, 24);
    } else if (underMouse()) {
        fill = filled ? fill.lighter(140) : QColor(255, 255, 255, 225);
    }
    p.setBrush(fill);
    p.setPen(filled ? Qt::NoPen : QPen(theme::Tones::outline(), 1.0));
    p.drawRoundedRect(frame, kRadius, kRadius);
    if (focus_ring::shown(*this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::Tones::blue(), 1.5));
        p.drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), kRadius - 1.5, kRadius - 1.5);
    }
    p.setPen(ink);
    p.setFont(labelFont());
    p.drawText(rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter, shownLabel());
}

}  // namespace tarvex::ui
