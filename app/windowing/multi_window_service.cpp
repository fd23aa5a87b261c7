#include "multi_window_service.h"

#include "app/localization/localization_service.h"
#include "app/platform/url_opener/system_settings_address.h"
#include "app/platform/url_opener/url_opener.h"
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/server_link/auth_token_store.h"
#include "app/session/interview_view_model.h"
#include "app/support/callback_awaiter.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/windowing/run_detached.h"
#include "app/windowing/subwindow_call_router.h"
#include "app/windowing/window_call_vocabulary.h"

#include <QElapsedTimer>
#include <QUrl>

namespace tarvex {

MultiWindowService::MultiWindowService(MultiWindowServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (!services_.makeTimer)
        services_.makeTimer = [] { return std::make_unique<QtOneShotTimer>(); };
    if (!services_.nowMs) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        services_.nowMs = [clock] { return clock->elapsed(); };
    }
    SubwindowPlacementFollower::Services placement;
    placement.mainWindow = services_.mainWindow;
    placement.screen = services_.screen;
    placement.nowMs = services_.nowMs;
    placement.sleep = [this](std::chrono::milliseconds delay) { return sleep(delay); };
    placement.shownWindow = [this](WindowKind kind) -> std::optional<WindowController> {
        if (!openKinds_.count(kind)) return std::nullopt;
        return controller(kind);
    };
    placement.moveWindow = [this](WindowController controller, QPointF position) {
        return sendPosition(std::move(controller), position);
    };
    placement_ = std::make_unique<SubwindowPlacementFollower>(std::move(placement));
    router_ = std::make_unique<SubwindowCallRouter>(SubwindowCallRouter::Services{
        this, placement_.get(), services_.ttsSettings, services_.tts, services_.conversations});
}

MultiWindowService::~MultiWindowService() {
    detachViewModel();
}

// ---- lifecycle -------------------------------------------------------------------------------

QCoro::Task<> MultiWindowService::initForCurrentEngine() {
    QPointer<MultiWindowService> self(this);
    if (!mainWindowId_ && services_.currentWindowId) {
        if (const auto id = services_.currentWindowId()) mainWindowId_ = QString::number(*id);
    }
    if (services_.tts) {
        // The synthesiser may learn its voices only a while after init; the windows then get
        // them with a push.
        services_.tts->setVoicesChangedListener([self] {
            if (self) self->schedulePush();
        });
        co_await services_.tts->init();
    }
    if (!self) co_return;
    // The model was attached before the id was known; prewarm now so the subwindows exist
    // hidden from the start and open without delay.
    if (viewModel_) schedulePrewarmSubwindows();
}

InterviewViewModel* MultiWindowService::viewModel() const {
    return viewModel_.data();
}

void MultiWindowService::attachViewModel(InterviewViewModel* model) {
    if (modelConnection_) QObject::disconnect(modelConnection_);
    viewModel_ = model;
    if (signInExpiredConnection_) QObject::disconnect(signInExpiredConnection_);
    if (model) {
        modelConnection_ =
            connect(model, &InterviewViewModel::changed, this, &MultiWindowService::schedulePush);
        // The profile window is where the user signs in again.
        signInExpiredConnection_ = connect(model, &InterviewViewModel::signInExpired, this,
                                           [this] { runDetached(openProfile(), "open profile"); });
    }
    schedulePush();
    if (authSubscription_) QObject::disconnect(authSubscription_);
    if (services_.tokens)
        authSubscription_ = connect(services_.tokens, &AuthTokenStore::changes, this,
                                    &MultiWindowService::schedulePush);
    schedulePrewarmSubwindows();
}

void MultiWindowService::detachViewModel() {
    if (modelConnection_) QObject::disconnect(modelConnection_);
    modelConnection_ = {};
    if (signInExpiredConnection_) QObject::disconnect(signInExpiredConnection_);
    signInExpiredConnection_ = {};
    viewModel_ = nullptr;
    if (authSubscription_) QObject::disconnect(authSubscription_);
    authSubscription_ = {};
    if (prewarmTimer_) prewarmTimer_->cancel();
    prewarmTimer_.reset();
    if (pushTimer_) pushTimer_->cancel();
    pushTimer_.reset();
    if (placement_) placement_->stop();
}

// ---- slots and calls to subwindows ----------------------------------------------------------

std::optional<WindowController>& MultiWindowService::slot(WindowKind kind) {
    const auto i = subwindowSlot(kind);
    Q_ASSERT(i);
    return slots_[i.value_or(0)];
}

std::optional<WindowController> MultiWindowService::controller(WindowKind kind) const {
    const auto i = subwindowSlot(kind);
    if (!i) return std::nullopt;
    return slots_[*i];
}

QCoro::Task<Value> MultiWindowService::tell(WindowController controller, const char* method,
                                            Value argument) {
    try {
        co_return co_await controller.invokeMethod(QString::fromLatin1(method),
                                                   std::move(argument));
    } catch (...) {
        // One broken or missing window never stops the others.
        qCDebug(lcWindowing).noquote() << QStringLiteral("[multi_window] %1 to window %2 failed: ")
                                                  .arg(QLatin1String(method))
                                                  .arg(controller.id()) +
                                              exceptionText(std::current_exception());
    }
    co_return Value();
}

QCoro::Task<> MultiWindowService::sendPosition(WindowController controller, QPointF position) {
    ValueMap map;
    map.insert(QStringLiteral("x"), position.x());
    map.insert(QStringLiteral("y"), position.y());
    co_await tell(controller, calls::kWindowSetPosition, Value(std::move(map)));
}

QCoro::Task<> MultiWindowService::sleep(std::chrono::milliseconds delay) {
    std::shared_ptr<OneShotTimer> timer = services_.makeTimer();
    // Named, not a temporary in the await: GCC 12 destroys such a temporary twice.
    std::function<void(std::function<void(bool)>)> start = [timer,
                                                            delay](std::function<void(bool)> done) {
        timer->start(delay, [done] { done(true); });
    };
    co_await awaitCallback<bool>(std::move(start));
}

QString MultiWindowService::windowTitle(WindowKind kind) const {
    const auto t = [this](const char* key) {
        return services_.localization ? services_.localization->t(QString::fromLatin1(key))
                                      : QString::fromLatin1(key);
    };
    const QString app = t("app.title");
    if (!descriptor(kind).subwindow) return app;
    return app + QStringLiteral(" \u2014 ") + t(windowKindTitleKey(kind).toLatin1().constData());
}

// ---- opening ---------------------------------------------------------------------------------

QCoro::Task<std::optional<WindowController>> MultiWindowService::openOrFocus(WindowKind kind,
                                                                             QString title,
                                                                             bool show) {
    QPointer<MultiWindowService> self(this);
    if (!mainWindowId_ || !services_.facility) co_return std::nullopt;

    if (const auto existing = slot(kind)) {
        const bool ok = co_await prepareWindow(*existing, kind, show, title);
        if (!self) co_return std::nullopt;
        if (ok) co_return existing;
        slot(kind).reset();
        openKinds_.erase(kind);
    }

    for (const WindowDescription& description : services_.facility->windows()) {
        const WindowArgs args = WindowArgs::parse(description.arguments);
        if (args.kind() != kind || args.mainWindowId() != mainWindowId_) continue;
        const auto found = services_.facility->controller(description.id);
        if (!found) continue;
        slot(kind) = found;
        const bool ok = co_await prepareWindow(*found, kind, show, title);
        if (!self) co_return std::nullopt;
        if (ok) co_return found;
        slot(kind).reset();
        openKinds_.erase(kind);
    }

    const WindowArgs args(kind, mainWindowId_, {{"title", title.toStdString()}});
    const auto created = services_.facility->createWindow(args.encode());
    if (!created) co_return std::nullopt;
    slot(kind) = created;
    const bool ok = co_await prepareWindow(*created, kind, show, title);
    if (!self || !ok) co_return std::nullopt;
    co_return created;
}

QCoro::Task<bool> MultiWindowService::prepareWindow(WindowController controller, WindowKind kind,
                                                    bool show, QString title) {
    QPointer<MultiWindowService> self(this);
    // A window just created runs its start-up before it can take calls; give it a moment rather
    // than losing its title and position.
    for (int waited = 0; waited < kHandlerWaitSteps && services_.facility &&
                         services_.facility->window(controller.id()) &&
                         !services_.facility->hasMethodHandler(controller.id());
         ++waited) {
        co_await sleep(kFollowPause);
        if (!self) co_return false;
    }
    co_await tell(controller, calls::kWindowSetTitle, title);
    if (!self) co_return false;
    co_await placement_->ensureAttachedInitialPosition(kind, controller);
    if (!self) co_return false;
    if (!show) {
        // Opened by the user while this prewarm waited: it stays on screen.
        if (openKinds_.count(kind)) co_return true;
        controller.hide();
        co_return true;
    }
    if (kind == WindowKind::answer) {
        co_await tell(controller, calls::kWindowPrepareShowAnimation);
        if (!self) co_return false;
    }
    if (!controller.show()) co_return false;
    openKinds_.insert(kind);
    if (kind == WindowKind::answer) {
        co_await tell(controller, calls::kWindowPlayShowAnimation);
        if (!self) co_return false;
    }
    // Not awaited: focusing must not hold up whoever opened the window.
    tell(controller, calls::kWindowFocus);
    co_return true;
}

QCoro::Task<> MultiWindowService::openInSlot(WindowKind kind) {
    QPointer<MultiWindowService> self(this);
    const auto controller = co_await openOrFocus(kind, windowTitle(kind));
    if (!self) co_return;
    slot(kind) = controller;
}

QCoro::Task<> MultiWindowService::open(WindowKind kind) {
    QPointer<MultiWindowService> self(this);
    if (!descriptor(kind).subwindow) co_return;
    co_await openInSlot(kind);
    if (!self) co_return;
    if (descriptor(kind).pushesStateWhenOpened)
        co_await pushStateToWindows();
    else
        schedulePush();
}

QCoro::Task<> MultiWindowService::openSettings() {
    return open(WindowKind::settings);
}
QCoro::Task<> MultiWindowService::openHistory() {
    return open(WindowKind::history);
}
QCoro::Task<> MultiWindowService::openVoiceSettings() {
    return open(WindowKind::voiceSettings);
}
QCoro::Task<> MultiWindowService::openTtsSettings() {
    return open(WindowKind::ttsSettings);
}
QCoro::Task<> MultiWindowService::openHotkeysSettings() {
    return open(WindowKind::hotkeysSettings);
}
QCoro::Task<> MultiWindowService::openProfile() {
    return open(WindowKind::profile);
}
QCoro::Task<> MultiWindowService::openPromptSources() {
    return open(WindowKind::promptSources);
}

QCoro::Task<> MultiWindowService::openAnswer(bool pushAfter) {
    // Without the push: the state push itself opens the answer window, then sends the state.
    return pushAfter ? open(WindowKind::answer) : openInSlot(WindowKind::answer);
}

// ---- prewarming ------------------------------------------------------------------------------

void MultiWindowService::schedulePrewarmSubwindows() {
    if (prewarmScheduled_ || !mainWindowId_) return;
    prewarmScheduled_ = true;
    if (prewarmTimer_) prewarmTimer_->cancel();
    prewarmTimer_ = services_.makeTimer();
    QPointer<MultiWindowService> self(this);
    prewarmTimer_->start(kPrewarmDelay, [self] {
        if (self) runDetached(self->prewarmSubwindows(), "prewarm");
    });
}

QCoro::Task<> MultiWindowService::prewarmSubwindows() {
    QPointer<MultiWindowService> self(this);
    if (!mainWindowId_) co_return;
    for (WindowKind kind : kPrewarmOrder) {
        if (!self) co_return;
        if (slot(kind)) continue;
        try {
            co_await openOrFocus(kind, windowTitle(kind), false);
            if (!self) co_return;
            co_await sleep(kPrewarmGap);
        } catch (...) {
            qCDebug(lcWindowing).noquote()
                << "[multi_window] prewarm failed: " + exceptionText(std::current_exception());
        }
    }
    if (self) schedulePush();
}

// ---- state -----------------------------------------------------------------------------------

StateSources MultiWindowService::stateSources() const {
    StateSources sources{viewModel_.data(), services_.tokens,      services_.voiceSettings,
                         services_.hotkeys, services_.ttsSettings, services_.tts};
    sources.conversations = services_.conversations;
    return sources;
}

QString MultiWindowService::stateJson() {
    return encoder_.encode(stateSources());
}

void MultiWindowService::schedulePush() {
    if (pushTimer_) pushTimer_->cancel();
    // An answer's first words go out at once: they are what the user waits for, and the changes
    // the debounce gathers come later, as the text grows.
    if (viewModel_ && !answerStreamOpened_ && !viewModel_->isAnswerComplete() &&
        !viewModel_->currentAnswer().isEmpty() &&
        viewModel_->currentAnswer() != lastPushedAnswer_) {
        pushTimer_.reset();
        QPointer<MultiWindowService> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) runDetached(self->pushStateToWindows(), "state push");
            },
            Qt::QueuedConnection);
        return;
    }
    pushTimer_ = services_.makeTimer();
    QPointer<MultiWindowService> self(this);
    pushTimer_->start(kPushDebounce, [self] {
        if (self) runDetached(self->pushStateToWindows(), "state push");
    });
}

QString MultiWindowService::currentAnswer() const {
    return viewModel_ ? viewModel_->currentAnswer() : QString();
}

QCoro::Task<> MultiWindowService::pushStateToWindows() {
    QPointer<MultiWindowService> self(this);
    const QString answer = currentAnswer();
    // The window opens at an answer's first words; speech reads only a final answer, once: a
    // streamed text still grows (reading it would repeat or miss words), and one cut off by a
    // failure is no answer to read out.
    const bool complete = viewModel_ && viewModel_->isAnswerComplete();
    bool openAfterPush = false;
    if (!answer.isEmpty() && answer != lastPushedAnswer_) {
        // Set first, so a push that overlaps this one neither reopens nor reads it again.
        const bool opened = !lastPushedAnswer_.isEmpty() && answerStreamOpened_;
        lastPushedAnswer_ = answer;
        answerStreamOpened_ = !complete;
        // A streamed answer's first words go to the hidden window before it is shown, so it
        // appears with them rather than with the previous answer.
        openAfterPush = !opened && !complete && slot(WindowKind::answer).has_value();
        if (!opened && !openAfterPush) co_await openAnswer(false);
        if (!self) co_return;
    }
    if (complete && !answer.isEmpty() && answer != lastSpokenAnswer_) {
        lastSpokenAnswer_ = answer;
        if (services_.ttsSettings && services_.tts) {
            const TtsSettingsSnapshot settings = services_.ttsSettings->readSnapshot();
            if (settings.enabled()) co_await services_.tts->speak(answer, settings);
            if (!self) co_return;
        }
    }
    // Built only now: pushes made while the answer was read have gone out already, and what
    // they showed must not be replaced by the state from before the reading.
    const StateSources sources = stateSources();
    const quint64 generation = ++builtGeneration_;
    // Only the speech-output window shows the voices, and the list can hold thousands of them:
    // the others are sent the snapshot without it.
    const QString lean = encoder_.encode(sources, StateSnapshotEncoder::Voices::left_out);
    const QString full = slot(WindowKind::ttsSettings) ? encoder_.encode(sources) : QString();
    for (size_t i = 0; i < kSubwindowKinds.size(); ++i) {
        if (!self) co_return;
        const WindowKind kind = kSubwindowKinds[i];
        const auto target = slot(kind);
        if (!target) continue;
        // A window that an overlapping, later push has reached already keeps the newer state.
        if (sentGeneration_[i] > generation) continue;
        sentGeneration_[i] = generation;
        co_await tell(*target, calls::kUpdate, kind == WindowKind::ttsSettings ? full : lean);
    }
    if (openAfterPush && self) co_await openAnswer(false);
}

// ---- closing ---------------------------------------------------------------------------------

QCoro::Task<> MultiWindowService::closeAndClear(WindowKind kind) {
    QPointer<MultiWindowService> self(this);
    const auto target = slot(kind);
    if (!target) co_return;
    co_await tell(*target, calls::kWindowClose);
    if (!self) co_return;
    target->hide();
    openKinds_.erase(kind);
}

QCoro::Task<> MultiWindowService::closeAllSubwindows() {
    QPointer<MultiWindowService> self(this);
    for (WindowKind kind : kSubwindowKinds) {
        if (!self) co_return;
        co_await closeAndClear(kind);
    }
}

QCoro::Task<bool> MultiWindowService::closeIfOpen() {
    QPointer<MultiWindowService> self(this);
    if (!mainWindowId_ || !services_.facility) co_return false;
    for (const WindowDescription& description : services_.facility->windows()) {
        const WindowArgs args = WindowArgs::parse(description.arguments);
        if (args.kind() != WindowKind::ttsSettings || args.mainWindowId() != mainWindowId_)
            continue;
        const auto found = services_.facility->controller(description.id);
        if (!found) continue;
        co_await tell(*found, calls::kWindowClose);
        if (!self) co_return false;
        found->hide();
        slot(WindowKind::ttsSettings) = found;
        openKinds_.erase(WindowKind::ttsSettings);
        co_await pushStateToWindows();
        co_return true;
    }
    co_return false;
}

QCoro::Task<> MultiWindowService::broadcastUiLanguage(QString language) {
    QPointer<MultiWindowService> self(this);
    for (WindowKind kind : kSubwindowKinds) {
        if (!self) co_return;
        const auto target = slot(kind);
        if (!target) continue;
        co_await tell(*target, calls::kUiLanguageSet, language);
        if (!self) co_return;
        co_await tell(*target, calls::kWindowSetTitle, windowTitle(kind));
    }
}

QCoro::Task<> MultiWindowService::openSystemSettings(QString section) {
    // Nothing to open where the system has no settings page for the permission.
    const auto address = systemSettingsAddress(section.toStdString(), kThisPlatform);
    if (!address) co_return;
    const QString uri = QString::fromStdString(*address);
    if (services_.urlOpener && !services_.urlOpener->open(QUrl(uri)))
        qCDebug(lcWindowing).noquote() << "[multi_window] opening settings failed: " + uri;
    co_return;
}

// ---- calls from subwindows -------------------------------------------------------------------

QCoro::Task<Value> MultiWindowService::handleCallFromOtherWindow(QString method, Value argument) {
    return router_->handle(std::move(method), std::move(argument));
}

}  // namespace tarvex
