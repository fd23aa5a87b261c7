#include "subwindow_title_row.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/app_language_pill.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace tarvex::ui {

SubwindowTitleRow::SubwindowTitleRow(WindowKind kind, bool withSettingsControls, QWidget* parent)
    : QWidget(parent),
      title_(new ElidedLabel(this)),
      close_(new CapsuleIconButton(QStringLiteral("close"), QString(), 16, 34, this)) {
    setObjectName(QStringLiteral("SubwindowTitleRow"));
    setCursor(Qt::OpenHandCursor);
    auto* icon = new QLabel(this);
    const QString iconName =
        kind == WindowKind::settings ? QStringLiteral("tune") : QStringLiteral("drag_indicator");
    icon->setPixmap(
        theme::MaterialIcons::pixmap(iconName, 18, theme::Tones::icon(), devicePixelRatioF()));
    title_->setObjectName(QStringLiteral("WindowTitle"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(icon);
    row->addWidget(title_, 1);
    if (withSettingsControls) {
        pill_ = new AppLanguagePill(AppLanguage::en, this);
        hotkeys_ = new CapsuleIconButton(QStringLiteral("keyboard"), QString(), 16, 34, this);
        voiceSettings_ =
            new CapsuleIconButton(QStringLiteral("equalizer"), QString(), 16, 34, this);
        row->addWidget(pill_);
        row->addWidget(hotkeys_);
        row->addWidget(voiceSettings_);
        connect(pill_, &AppLanguagePill::languageChosen, this, &SubwindowTitleRow::languageChosen);
        connect(hotkeys_, &QAbstractButton::clicked, this, &SubwindowTitleRow::hotkeysRequested);
        connect(voiceSettings_, &QAbstractButton::clicked, this,
                &SubwindowTitleRow::voiceSettingsRequested);
    }
    row->addWidget(close_);
    setFixedHeight(30);
    connect(close_, &QAbstractButton::clicked, this, &SubwindowTitleRow::closeRequested);
}

void SubwindowTitleRow::setTexts(const Texts& texts) {
    title_->setFullText(texts.title);
    if (hotkeys_) hotkeys_->setToolTip(texts.hotkeys);
    if (voiceSettings_) voiceSettings_->setToolTip(texts.voiceSettings);
    close_->setToolTip(texts.close);
}

void SubwindowTitleRow::setLanguage(AppLanguage language) {
    if (pill_) pill_->setLanguage(language);
}

QString SubwindowTitleRow::title() const {
    return title_->fullText();
}

void SubwindowTitleRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit dragRequested();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace tarvex::ui
