#include "settings_select.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/choice_popup.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

namespace {
constexpr int kPadding = 12;
constexpr int kArrow = 18;
constexpr qreal kRadius = 10.0;
}  // namespace

SettingsSelect::SettingsSelect(QWidget* parent) : QAbstractButton(parent) {
    focus_ring::track(this);
    setObjectName(QStringLiteral("SettingsSelect"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    connect(this, &QAbstractButton::clicked, this, [this] { openPopup(); });
}

void SettingsSelect::setValues(const QStringList& values, LabelFor labelFor) {
    values_ = values;
    labelFor_ = std::move(labelFor);
    updateGeometry();
    update();
}

void SettingsSelect::setCurrentValue(const QString& value) {
    if (value == current_ && text() == labelOf(value)) return;
    current_ = value;
    setText(labelOf(value));
    updateGeometry();
    update();
}

QString SettingsSelect::labelOf(const QString& value) const {
    return labelFor_ ? labelFor_(value) : value;
}

QString SettingsSelect::shownLabel() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight,
                                    qMax(0, width() - 2 * kPadding - kArrow - 6));
}

ChoicePopup* SettingsSelect::openPopup() {
    if (popup_) popup_->close();
    QStringList labels;
    for (const QString& value : values_) labels << labelOf(value);
    popup_ = new ChoicePopup(labels, int(values_.indexOf(current_)), this);
    connect(popup_, &ChoicePopup::chosen, this, [this](int index) {
        if (index >= 0 && index < values_.size()) emit chosen(values_.at(index));
    });
    connect(popup_, &QObject::destroyed, this, [this] { update(); });
    popup_->popUpBelow(this);
    return popup_;
}

QSize SettingsSelect::sizeHint() const {
    return {2 * kPadding + kArrow + 6 + fontMetrics().horizontalAdvance(text()) + 2, kHeight};
}

QSize SettingsSelect::minimumSizeHint() const {
    return {2 * kPadding + kArrow + 6 + fontMetrics().horizontalAdvance(QStringLiteral("M…")),
            kHeight};
}

void SettingsSelect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill(255, 255, 255, 170);
    if (isEnabled() && (isDown() || popup_))
        fill = QColor(255, 255, 255, 240);
    else if (isEnabled() && underMouse())
        fill = QColor(255, 255, 255, 215);
    p.setBrush(fill);
    p.setPen(QPen(popup_ ? theme::Tones::selectedBorder() : theme::Tones::outline(), 1.0));
    p.drawRoundedRect(frame, kRadius, kRadius);
    if (focus_ring::shown(*this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::Tones::blue(), 1.5));
        p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
    p.setPen(theme::Tones::text());
    p.drawText(rect().adjusted(kPadding, 0, -kPadding - kArrow - 6, 0),
               Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
    p.setPen(theme::Tones::icon());
    p.setFont(theme::MaterialIcons::font(kArrow + 2));
    p.drawText(QRect(width() - kPadding - kArrow, 0, kArrow, height()), Qt::AlignCenter,
               QStringLiteral("expand_more"));
}

}  // namespace tarvex::ui
