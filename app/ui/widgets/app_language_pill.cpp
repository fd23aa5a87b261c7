#include "app_language_pill.h"

#include "app/ui/theme/material_icons.h"
#include "app/ui/theme/tones.h"
#include "app/ui/widgets/capsule_icon_button.h"

#include <QMenu>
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
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(AppLanguageX::nativeName(current));
    connect(this, &QAbstractButton::clicked, this, &AppLanguagePill::openMenu);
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

QMenu* AppLanguagePill::buildMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("AppLanguageMenu"));
    for (const AppLanguage language : kAllAppLanguages) {
        QAction* action = menu->addAction(AppLanguageX::flag(language) + QStringLiteral("  ") +
                                          AppLanguageX::nativeName(language));
        action->setCheckable(true);
        action->setChecked(language == language_);
        action->setData(QVariant::fromValue(int(appLanguageIndex(language))));
    }
    return menu;
}

void AppLanguagePill::openMenu() {
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        const int index = action->data().toInt();
        if (index >= 0 && index < int(kAppLanguageCount))
            emit languageChosen(kAllAppLanguages[index]);
    });
    menu->popup(mapToGlobal(QPoint(0, height() + 2)));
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
}

}  // namespace tarvex::ui
