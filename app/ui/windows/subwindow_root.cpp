#include "subwindow_root.h"

#include "app/localization/localization_service.h"
#include "app/platform/window_manager/x11_window_state.h"
#include "app/ui/theme/glass_card.h"
#include "app/ui/windows/subwindow_title_row.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tarvex::ui {

namespace {

SubwindowHostServices hostServices(const SubwindowServices& s) {
    return {s.localization, s.window, s.facility, s.ownId};
}

}  // namespace

SubwindowRoot::SubwindowRoot(SubwindowServices services, WindowArgs args, QWidget* parent)
    : QWidget(parent),
      localization_(services.localization),
      host_(hostServices(services), std::move(args)),
      card_(new theme::GlassCard(this)),
      titleRow_(new SubwindowTitleRow(
          host_.windowArgs().kind(),
          host_.windowArgs().kind() == WindowKind::settings && host_.hasMainWindow(), card_)) {
    setObjectName(QStringLiteral("SubwindowRoot"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);

    SubwindowBodyContext context;
    context.localization = localization_;
    context.kind = host_.windowArgs().kind();
    context.calls = host_.calls();
    body_ = services.makeBody ? services.makeBody(context) : bodyFor(context);
    body_->setParent(card_);
    body_->setObjectName(QStringLiteral("SubwindowBodyHost"));

    auto* column = new QVBoxLayout(card_);
    card_->setComposited(x11::translucencyAvailable());
    column->setContentsMargins(kInnerMargin, kInnerMargin, kInnerMargin, kInnerMargin);
    column->setSpacing(kBodyGap);
    column->addWidget(titleRow_);
    column->addWidget(body_, 1);

    connect(titleRow_, &SubwindowTitleRow::closeRequested, this, [this] { hideThis(); });
    connect(titleRow_, &SubwindowTitleRow::dragRequested, &host_, &SubwindowHost::startDragging);
    connect(titleRow_, &SubwindowTitleRow::languageChosen, this,
            [this](AppLanguage language) { host_.chooseLanguage(language); });
    connect(titleRow_, &SubwindowTitleRow::hotkeysRequested, this,
            [this] { host_.openHotkeysSettings(); });
    connect(titleRow_, &SubwindowTitleRow::voiceSettingsRequested, this,
            [this] { host_.openVoiceSettings(); });
    connect(&host_, &SubwindowHost::stateReplaced, this, &SubwindowRoot::redraw);
    connect(&host_, &SubwindowHost::focusRequested, this,
            [this] { setFocus(Qt::OtherFocusReason); });
    connect(&host_, &SubwindowHost::showAnimationPrepared, this,
            [this] { setShownPose(false, false); });
    connect(&host_, &SubwindowHost::showAnimationPlayed, this, &SubwindowRoot::playShowAnimation);
    if (localization_)
        connect(localization_, &LocalizationService::changed, this, &SubwindowRoot::redraw);

    for (QKeySequence keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { hideThis(); });
    }

    auto* opacity = new QVariantAnimation(&showAnimation_);
    opacity->setDuration(kOpacityMs);
    opacity->setEasingCurve(QEasingCurve::OutCubic);
    connect(opacity, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toReal();
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card_->graphicsEffect()))
            effect->setOpacity(opacity_);
    });
    auto* scale = new QVariantAnimation(&showAnimation_);
    scale->setDuration(kScaleMs);
    scale->setEasingCurve(QEasingCurve::OutCubic);
    connect(scale, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toReal();
        placeCard();
    });
    showAnimation_.addAnimation(opacity);
    showAnimation_.addAnimation(scale);
    connect(&showAnimation_, &QAbstractAnimation::finished, this, [this] {
        // Painting through the effect is only wanted while the card fades.
        if (shown_) card_->setGraphicsEffect(nullptr);
    });

    redraw();
}

SubwindowRoot::~SubwindowRoot() = default;

QCoro::Task<> SubwindowRoot::init() {
    return host_.init();
}

QCoro::Task<> SubwindowRoot::hideThis() {
    return host_.hideThis();
}

void SubwindowRoot::playShowAnimation() {
    setShownPose(false, false);
    // From the hidden pose on the next frame, so the change is seen.
    QTimer::singleShot(16, this, [this] { setShownPose(true, true); });
}

void SubwindowRoot::redraw() {
    const LocalizationService* l = localization_;
    auto t = [l](const QString& key) { return l ? l->t(key) : key; };
    QString title = t(windowKindTitleKey(host_.windowArgs().kind()));
    if (title.isEmpty()) title = t(QStringLiteral("app.title"));
    titleRow_->setTexts({title, t(QStringLiteral("window.hotkeys")),
                         t(QStringLiteral("window.voiceSettings")),
                         t(QStringLiteral("overlay.close"))});
    if (l) titleRow_->setLanguage(l->language());
    body_->showState(host_.state());
}

void SubwindowRoot::setShownPose(bool shown, bool animate) {
    shown_ = shown;
    showAnimation_.stop();
    const qreal targetOpacity = shown ? 1.0 : 0.0;
    const qreal targetScale = shown ? 1.0 : kHiddenScale;
    if (!card_->graphicsEffect() && !(shown && !animate)) {
        auto* effect = new QGraphicsOpacityEffect(card_);
        effect->setOpacity(opacity_);
        card_->setGraphicsEffect(effect);
    }
    if (!animate) {
        opacity_ = targetOpacity;
        scale_ = targetScale;
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card_->graphicsEffect())) {
            if (shown)
                card_->setGraphicsEffect(nullptr);
            else
                effect->setOpacity(opacity_);
        }
        placeCard();
        return;
    }
    auto* opacity = static_cast<QVariantAnimation*>(showAnimation_.animationAt(0));
    auto* scale = static_cast<QVariantAnimation*>(showAnimation_.animationAt(1));
    opacity->setStartValue(opacity_);
    opacity->setEndValue(targetOpacity);
    scale->setStartValue(scale_);
    scale->setEndValue(targetScale);
    showAnimation_.start();
}

void SubwindowRoot::placeCard() {
    // A scale about the centre, as an inset of the card within the window.
    const QSizeF full = size();
    const qreal dx = full.width() * (1.0 - scale_) / 2.0;
    const qreal dy = full.height() * (1.0 - scale_) / 2.0;
    card_->setGeometry(QRectF(dx, dy, full.width() - 2 * dx, full.height() - 2 * dy).toRect());
}

void SubwindowRoot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

void SubwindowRoot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Escape and Ctrl+W work at once.
    setFocus(Qt::OtherFocusReason);
}

}  // namespace tarvex::ui
