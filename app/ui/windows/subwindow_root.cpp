#include "subwindow_root.h"

#include "app/localization/localization_service.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/platform/window_manager/x11_window_state.h"
#include "app/ui/theme/glass_card.h"
#include "app/ui/windows/subwindow_title_row.h"
#include "app/windowing/window_call_vocabulary.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tarvex::ui {

namespace {

std::optional<WindowId> parseWindowId(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong id = text->trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return WindowId(id);
}

std::optional<double> strictNumber(const Value* value) {
    if (!value) return std::nullopt;
    if (value->isInt32() || value->isInt64()) return double(value->toInt64());
    if (value->isDouble() && std::isfinite(value->toDouble())) return value->toDouble();
    return std::nullopt;
}

}  // namespace

SubwindowRoot::SubwindowRoot(SubwindowServices services, WindowArgs args, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      args_(std::move(args)),
      calls_(services_.facility, parseWindowId(args_.mainWindowId())),
      card_(new theme::GlassCard(this)),
      titleRow_(new SubwindowTitleRow(
          args_.kind(), args_.kind() == WindowKind::settings && calls_.hasMainWindow(), card_)) {
    setObjectName(QStringLiteral("SubwindowRoot"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);

    SubwindowBodyContext context;
    context.localization = services_.localization;
    context.kind = args_.kind();
    context.calls = calls_;
    body_ = services_.makeBody ? services_.makeBody(context) : bodyFor(context);
    body_->setParent(card_);
    body_->setObjectName(QStringLiteral("SubwindowBodyHost"));

    auto* column = new QVBoxLayout(card_);
    card_->setComposited(x11::translucencyAvailable());
    column->setContentsMargins(kInnerMargin, kInnerMargin, kInnerMargin, kInnerMargin);
    column->setSpacing(kBodyGap);
    column->addWidget(titleRow_);
    column->addWidget(body_, 1);

    connect(titleRow_, &SubwindowTitleRow::closeRequested, this, [this] { hideThis(); });
    connect(titleRow_, &SubwindowTitleRow::dragRequested, this, [this] {
        try {
            if (services_.window) services_.window->startDragging();
        } catch (...) {
        }
    });
    connect(titleRow_, &SubwindowTitleRow::languageChosen, this,
            [this](AppLanguage language) { chooseLanguage(language); });
    connect(titleRow_, &SubwindowTitleRow::hotkeysRequested, this,
            [this] { callMain(calls_.openHotkeysSettings()); });
    connect(titleRow_, &SubwindowTitleRow::voiceSettingsRequested, this,
            [this] { callMain(calls_.openVoiceSettings()); });
    if (services_.localization)
        connect(services_.localization, &LocalizationService::changed, this,
                &SubwindowRoot::redraw);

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

SubwindowRoot::~SubwindowRoot() {
    if (listening_ && services_.window) {
        try {
            services_.window->setEventListener({});
        } catch (...) {
        }
    }
}

QCoro::Task<> SubwindowRoot::init() {
    QPointer<SubwindowRoot> self(this);
    MultiWindowFacility* facility = services_.facility;
    if (facility && services_.ownId) controller_ = facility->controller(*services_.ownId);
    if (services_.window) {
        try {
            services_.window->setEventListener([self](WindowEvent event) {
                if (self) self->onWindowEvent(int(event));
            });
            listening_ = true;
        } catch (...) {
        }
    }
    if (facility && services_.ownId) {
        facility->setMethodHandler(*services_.ownId, [self](QString method, Value argument) {
            if (!self) return []() -> QCoro::Task<Value> { co_return Value(); }();
            return self->handleCall(std::move(method), std::move(argument));
        });
    }
    const nlohmann::ordered_json& payload = args_.payload();
    if (payload.is_object()) {
        const auto it = payload.find("title");
        if (it != payload.end() && it->is_string()) {
            const QString title = QString::fromStdString(it->get<std::string>()).trimmed();
            if (!title.isEmpty() && services_.window) {
                try {
                    services_.window->setTitle(title);
                } catch (...) {
                }
            }
        }
    }
    if (!calls_.hasMainWindow()) co_return;
    Value state;
    try {
        state = co_await calls_.getState();
    } catch (...) {
        co_return;  // the first push brings the state
    }
    if (self && state.isString()) self->replaceState(state.toString());
}

bool SubwindowRoot::replaceState(const QString& json) {
    using Json = nlohmann::ordered_json;
    // Only the speech-output window shows the voices, and the list can hold thousands of them
    // (speech-dispatcher names every variant of every language): the other windows skip it
    // while parsing instead of building it on every push.
    const bool keepVoices = args_.kind() == WindowKind::ttsSettings;
    const Json::parser_callback_t skipVoices = [keepVoices](int depth, Json::parse_event_t event,
                                                            Json& value) {
        return keepVoices || depth != 1 || event != Json::parse_event_t::key ||
               value != "ttsVoices";
    };
    Json parsed = Json::parse(json.toStdString(), skipVoices, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return false;
    stateMap_ = std::move(parsed);
    redraw();
    emit stateReplaced();
    return true;
}

QCoro::Task<Value> SubwindowRoot::handleCall(QString method, Value argument) {
    QPointer<SubwindowRoot> self(this);
    const Value ok(QString::fromLatin1(calls::kOk));
    if (method == QLatin1String(calls::kUpdate)) {
        replaceState(calls::textArgument(argument));
        co_return ok;
    }
    if (method == QLatin1String(calls::kUiLanguageSet)) {
        if (services_.localization) {
            try {
                co_await services_.localization->setLanguage(
                    AppLanguageX::fromRaw(calls::textArgument(argument)));
            } catch (...) {
            }
        }
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowSetTitle)) {
        const QString title = calls::textArgument(argument).trimmed();
        if (!title.isEmpty() && services_.window) {
            try {
                services_.window->setTitle(title);
            } catch (...) {
            }
        }
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowFocus)) {
        if (services_.window) {
            try {
                services_.window->show();
                services_.window->focus();
            } catch (...) {
            }
        }
        if (self) self->setFocus(Qt::OtherFocusReason);
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowPrepareShowAnimation)) {
        if (self) self->setShownPose(false, false);
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowPlayShowAnimation)) {
        if (self) {
            self->setShownPose(false, false);
            // From the hidden pose on the next frame, so the change is seen.
            QTimer::singleShot(16, self, [self] {
                if (self) self->setShownPose(true, true);
            });
        }
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowClose)) {
        if (self) co_await self->hideThis();
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowSetPosition)) {
        if (argument.isMap() && services_.window) {
            const std::optional<double> x =
                strictNumber(argument.toMap().find(QStringLiteral("x")));
            const std::optional<double> y =
                strictNumber(argument.toMap().find(QStringLiteral("y")));
            if (x && y) {
                const QPoint target(int(std::lround(*x)), int(std::lround(*y)));
                // The main window's own placement: the move it causes is not the user's.
                if (placedAt_.empty() || placedAt_.back() != target) placedAt_.push_back(target);
                if (placedAt_.size() > kPlacementsKept) placedAt_.erase(placedAt_.begin());
                try {
                    services_.window->setPosition(target);
                } catch (...) {
                }
            }
        }
        co_return ok;
    }
    co_return Value();
}

QCoro::Task<> SubwindowRoot::hideThis() {
    if (services_.window) {
        try {
            services_.window->hide();
        } catch (...) {
        }
    }
    if (!calls_.hasMainWindow()) co_return;
    try {
        co_await calls_.reportHidden(args_.kind());
    } catch (...) {
    }
}

void SubwindowRoot::onWindowEvent(int event) {
    if (WindowEvent(event) != WindowEvent::move || args_.kind() == WindowKind::main) return;
    QTimer::singleShot(0, this, [this] { reportMove(); });
}

QCoro::Task<> SubwindowRoot::reportMove() {
    if (!calls_.hasMainWindow() || !services_.window) co_return;
    try {
        const QPoint at = services_.window->position();
        // Where the main window put this window is no offset of the user's. A move report can
        // come late, after further placements, so any recent placement counts; once the user
        // has moved the window elsewhere, none does.
        if (std::find(placedAt_.begin(), placedAt_.end(), at) != placedAt_.end()) co_return;
        placedAt_.clear();
        co_await calls_.reportMoved(args_.kind(), at.x(), at.y());
    } catch (...) {
    }
}

QCoro::Task<> SubwindowRoot::callMain(QCoro::Task<Value> call) {
    try {
        co_await std::move(call);
    } catch (...) {
        // The title row's calls are best effort: the main window may be busy or gone.
    }
}

QCoro::Task<> SubwindowRoot::chooseLanguage(AppLanguage language) {
    QPointer<SubwindowRoot> self(this);
    if (services_.localization) {
        try {
            co_await services_.localization->setLanguage(language);
        } catch (...) {
        }
    }
    if (!self) co_return;
    co_await callMain(calls_.setUiLanguage(AppLanguageX::code(language)));
}

void SubwindowRoot::redraw() {
    const LocalizationService* l = services_.localization;
    auto t = [l](const QString& key) { return l ? l->t(key) : key; };
    QString title = t(windowKindTitleKey(args_.kind()));
    if (title.isEmpty()) title = t(QStringLiteral("app.title"));
    titleRow_->setTexts({title, t(QStringLiteral("window.hotkeys")),
                         t(QStringLiteral("window.voiceSettings")),
                         t(QStringLiteral("overlay.close"))});
    if (l) titleRow_->setLanguage(l->language());
    body_->showState(stateMap_);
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
