#include "tiny_action_button.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

namespace {
constexpr int kMinHeight = 32;
constexpr int kIconSize = 14;
constexpr int kPadding = 10;
constexpr int kGap = 6;
constexpr qreal kRadius = 9.0;
}  // namespace

void paintCompactFrame(QPainter& p, const QAbstractButton& button, bool selected) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = selected ? theme::Tones::selectedFill() : QColor(255, 255, 255, 140);
    if (button.isDown())
        fill = fill.darker(112);
    else if (button.underMouse() && button.isEnabled())
        fill = selected ? fill.darker(106) : QColor(255, 255, 255, 215);
    p.setBrush(fill);
    p.setPen(QPen(selected ? theme::Tones::selectedBorder() : theme::Tones::outline(), 1.0));
    p.drawRoundedRect(frame, kRadius, kRadius);
    if (focus_ring::shown(button)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::Tones::blue(), 1.5));
        p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}

TinyActionButton::TinyActionButton(QString iconName, QString label, QWidget* parent)
    : QAbstractButton(parent), iconName_(std::move(iconName)) {
    focus_ring::track(this);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void TinyActionButton::setIconName(const QString& name) {
    if (name == iconName_) return;
    iconName_ = name;
    update();
}

void TinyActionButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
}

void TinyActionButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void TinyActionButton::setFixedButtonWidth(std::optional<int> width) {
    fixedWidth_ = width;
    if (width) {
        setFixedWidth(*width);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    updateGeometry();
}

QFont TinyActionButton::labelFont() const {
    QFont f = font();
    // 11.5 logical pixels, rounded: pixel sizes are whole numbers.
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

QSize TinyActionButton::sizeHint() const {
    const QFontMetrics fm(labelFont());
    const int width =
        fixedWidth_.value_or(kPadding * 2 + kIconSize + kGap + fm.horizontalAdvance(text()) + 1);
    return {width, kMinHeight};
}

QSize TinyActionButton::minimumSizeHint() const {
    if (fixedWidth_) return sizeHint();
    // Room for the icon and an ellipsis: the label gives way before the button does.
    const QFontMetrics fm(labelFont());
    return {kPadding * 2 + kIconSize + kGap + fm.horizontalAdvance(QStringLiteral("…")) + 8,
            kMinHeight};
}

QRect TinyActionButton::labelRect() const {
    const QRect inner = rect().adjusted(kPadding, 0, -kPadding, 0);
    return inner.adjusted(kIconSize + kGap, 0, 0, 0);
}

QString TinyActionButton::shownLabel() const {
    return QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, labelRect().width());
}

void TinyActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCompactFrame(p, *this, selected_);
    const QColor ink = isEnabled() ? theme::Tones::text() : theme::Tones::faintText();
    const QFontMetrics fm(labelFont());
    const QString shown = shownLabel();
    // Icon and label centred together when there is room, left-aligned when the label is cut.
    const int contentWidth = kIconSize + kGap + fm.horizontalAdvance(shown);
    const int left = qMax(kPadding, (width() - contentWidth) / 2);
    const QRectF iconRect(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    p.setPen(ink);
    p.setFont(theme::MaterialIcons::font(kIconSize));
    p.drawText(iconRect, Qt::AlignCenter, iconName_);
    p.setFont(labelFont());
    const QRect textRect(left + kIconSize + kGap, 0, width() - left - kIconSize - kGap - kPadding,
                         height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

TinyIconActionButton::TinyIconActionButton(QString iconName, QString tooltip, QWidget* parent)
    : QAbstractButton(parent), iconName_(std::move(iconName)) {
    focus_ring::track(this);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_Hover);
}

void TinyIconActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCompactFrame(p, *this, false);
    p.setPen(isEnabled() ? theme::Tones::text() : theme::Tones::faintText());
    p.setFont(theme::MaterialIcons::font(16));
    p.drawText(rect(), Qt::AlignCenter, iconName_);
}

}  // namespace tarvex::ui
