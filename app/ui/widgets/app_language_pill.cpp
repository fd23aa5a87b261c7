#include "app_language_pill.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/choice_popup.h"
#include "app/ui/widgets/focus_ring.h"

#include <QPainter>

namespace tarvex::ui {

namespace {
constexpr int kIconSize = 15;
constexpr int kPadding = 9;
constexpr int kGap = 5;
}  // namespace

AppLanguagePill::AppLanguagePill(AppLanguage current, QWidget* parent)
    : QAbstractButton(parent), language_(current) {
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab; a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    focus_ring::track(this);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(AppLanguageX::nativeName(current));
    connect(this, &QAbstractButton::clicked, this, [this] { openPopup(); });
}

void AppLanguagePill::setLanguage(AppLanguage language) {
    if (language == language_) return;
    language_ = language;
    setToolTip(AppLanguageX::nativeName(language));
    updateGeometry();
    update();
}

QString AppLanguagePill::caption() const {
    return AppLanguageX::flag(language_) + QLatin1Char(' ') + AppLanguageX::shortLabel(language_);
}

QSize AppLanguagePill::sizeHint() const {
    QFont f = font();
    f.setBold(true);
    return {kPadding * 2 + kIconSize + kGap + QFontMetrics(f).horizontalAdvance(caption()) + 2,
            kHeight};
}

ChoicePopup* AppLanguagePill::openPopup() {
    QStringList labels;
    for (const AppLanguage language : kAllAppLanguages)
        labels << AppLanguageX::flag(language) + QStringLiteral("  ") +
                      AppLanguageX::nativeName(language);
    auto* popup = new ChoicePopup(labels, int(appLanguageIndex(language_)), this);
    connect(popup, &ChoicePopup::chosen, this, [this](int index) {
        if (index >= 0 && index < int(kAppLanguageCount))
            emit languageChosen(kAllAppLanguages[index]);
    });
    popup->popUpBelow(this);
    return popup;
}

void AppLanguagePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCapsule(p, *this);
    p.setPen(theme::Tones::icon());
    p.setFont(theme::MaterialIcons::font(kIconSize));
    const QRectF iconRect(kPadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    p.drawText(iconRect, Qt::AlignCenter, QStringLiteral("language"));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(theme::Tones::text());
    p.drawText(QRect(kPadding + kIconSize + kGap, 0, width() - kPadding * 2 - kIconSize - kGap + 2,
                     height()),
               Qt::AlignVCenter | Qt::AlignLeft, caption());
    if (focus_ring::shown(*this)) focus_ring::paint(p, rect(), height() / 2.0 - 1);
}

}  // namespace tarvex::ui
