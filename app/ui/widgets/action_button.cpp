#include "action_button.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

namespace {
constexpr int kIconSize = 18;
constexpr int kPadding = 14;
constexpr int kGap = 8;
constexpr qreal kRadius = 12.0;
}  // namespace

ActionButton::ActionButton(bool filled, QWidget* parent)
    : QAbstractButton(parent), filled_(filled) {
    focus_ring::track(this);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner_.setStartValue(0.0);
    spinner_.setEndValue(360.0);
    spinner_.setDuration(900);
    spinner_.setLoopCount(-1);
    connect(&spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        spin_ = v.toReal();
        update();
    });
}

void ActionButton::setIconName(const QString& name) {
    if (name == iconName_) return;
    iconName_ = name;
    update();
}

void ActionButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
}

void ActionButton::setTrailingPill(const QString& text) {
    if (text == pill_) return;
    pill_ = text;
    updateGeometry();
    update();
}

void ActionButton::setFilled(bool filled) {
    if (filled == filled_) return;
    filled_ = filled;
    update();
}

void ActionButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        spinner_.start();
    else
        spinner_.stop();
    update();
}

QFont ActionButton::labelFont() const {
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    return f;
}

QSize ActionButton::sizeHint() const {
    const QFontMetrics fm(labelFont());
    int width = kPadding * 2 + kIconSize + kGap + fm.horizontalAdvance(text());
    if (!pill_.isEmpty()) width += kGap + fm.horizontalAdvance(pill_) + 14;
    return {width, kHeight};
}

QSize ActionButton::minimumSizeHint() const {
    return {kPadding * 2 + kIconSize + 40, kHeight};
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = filled_ ? theme::Tones::accent() : QColor(255, 255, 255, 170);
    QColor ink = filled_ ? theme::Tones::onAccent() : theme::Tones::text();
    if (!isEnabled() && !busy_) {
        fill = filled_ ? QColor(32, 36, 44, 90) : QColor(255, 255, 255, 110);
        ink.setAlphaF(filled_ ? 0.8 : 0.4);
    } else if (isDown()) {
        fill = filled_ ? fill.lighter(125) : QColor(0, 0, 0, 22);
    } else if (underMouse() && isEnabled()) {
        fill = filled_ ? fill.lighter(140) : QColor(255, 255, 255, 230);
    }
    p.setBrush(fill);
    p.setPen(filled_ ? Qt::NoPen : QPen(theme::Tones::outline(), 1.0));
    p.drawRoundedRect(frame, kRadius, kRadius);
    if (focus_ring::shown(*this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::Tones::blue(), 1.5));
        p.drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), kRadius - 1.5, kRadius - 1.5);
    }

    const QFontMetrics fm(labelFont());
    int right = width() - kPadding;
    if (!pill_.isEmpty()) {
        const int pillWidth = fm.horizontalAdvance(pill_) + 14;
        const QRectF pill(right - pillWidth, (height() - 22) / 2.0, pillWidth, 22);
        QColor pillFill = filled_ ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(pillFill);
        p.drawRoundedRect(pill, 11, 11);
        QFont small = labelFont();
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(ink);
        p.drawText(pill, Qt::AlignCenter, pill_);
        right = int(pill.left()) - kGap;
    }
    // Icon and label centred in what is left, the label cut with an ellipsis if it must be.
    const int available = right - kPadding;
    const QString shown =
        fm.elidedText(text(), Qt::ElideRight, qMax(0, available - kIconSize - kGap));
    const int contentWidth = kIconSize + kGap + fm.horizontalAdvance(shown);
    const int left = kPadding + qMax(0, (available - contentWidth) / 2);
    const QRectF iconRect(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (busy_) {
        p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF arc = iconRect.adjusted(2, 2, -2, -2);
        p.drawArc(arc, int(-spin_ * 16), 270 * 16);
    } else {
        p.setPen(ink);
        p.setFont(theme::MaterialIcons::font(kIconSize));
        p.drawText(iconRect, Qt::AlignCenter, iconName_);
    }
    p.setPen(ink);
    p.setFont(labelFont());
    p.drawText(QRectF(left + kIconSize + kGap, 0, available, height()),
               Qt::AlignVCenter | Qt::AlignLeft, shown);
}

}  // namespace tarvex::ui
