#include "subwindow_host.h"

#include "app/localization/localization_service.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/support/best_effort.h"
#include "app/windowing/state_keys.h"
#include "app/windowing/window_call_vocabulary.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tarvex {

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

SubwindowHost::SubwindowHost(SubwindowHostServices services, WindowArgs args, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      args_(std::move(args)),
      calls_(services_.facility, parseWindowId(args_.mainWindowId())) {}

SubwindowHost::~SubwindowHost() {
    if (listening_ && services_.window) {
        WindowManager* window = services_.window;
        bestEffort("subwindow.stop_listening", [window] { window->setEventListener({}); });
    }
}

QCoro::Task<> SubwindowHost::init() {
    QPointer<SubwindowHost> self(this);
    MultiWindowFacility* facility = services_.facility;
    if (facility && services_.ownId) controller_ = facility->controller(*services_.ownId);
    if (WindowManager* window = services_.window) {
        listening_ = bestEffort("subwindow.listen", [window, self] {
            window->setEventListener([self](WindowEvent event) {
                if (self) self->onWindowEvent(event);
            });
        });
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
        if (it != payload.end() && it->is_string())
            setTitle(QString::fromStdString(it->get<std::string>()));
    }
    if (!calls_.hasMainWindow()) co_return;
    // When the main window cannot answer yet, its first push brings the state.
    auto first = calls_.getState();
    const std::optional<Value> state =
        co_await bestEffortAwait("subwindow.get_state", std::move(first));
    if (self && state && state->isString()) self->replaceState(state->toString());
}

bool SubwindowHost::replaceState(const QString& json) {
    using Json = nlohmann::ordered_json;
    // Only the speech-output window shows the voices, and the list can hold thousands of them
    // (speech-dispatcher names every variant of every language): the other windows skip it
    // while parsing instead of building it on every push.
    const bool keepVoices = args_.kind() == WindowKind::ttsSettings;
    const Json::parser_callback_t skipVoices = [keepVoices](int depth, Json::parse_event_t event,
                                                            Json& value) {
        return keepVoices || depth != 1 || event != Json::parse_event_t::key ||
               value != state_keys::kTtsVoices;
    };
    Json parsed = Json::parse(json.toStdString(), skipVoices, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return false;
    state_ = StateView(std::move(parsed));
    emit stateReplaced(state_);
    return true;
}

void SubwindowHost::setTitle(const QString& text) {
    const QString title = text.trimmed();
    WindowManager* window = services_.window;
    if (title.isEmpty() || !window) return;
    bestEffort("subwindow.set_title", [window, &title] { window->setTitle(title); });
}

QCoro::Task<Value> SubwindowHost::handleCall(QString method, Value argument) {
    QPointer<SubwindowHost> self(this);
    const Value ok(QString::fromLatin1(calls::kOk));
    if (method == QLatin1String(calls::kUpdate)) {
        replaceState(calls::textArgument(argument));
        co_return ok;
    }
    if (method == QLatin1String(calls::kUiLanguageSet)) {
        if (services_.localization) {
            auto change = services_.localization->setLanguage(
                AppLanguageX::fromRaw(calls::textArgument(argument)));
            co_await bestEffortAwait("subwindow.ui_language", std::move(change));
        }
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowSetTitle)) {
        setTitle(calls::textArgument(argument));
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowFocus)) {
        if (WindowManager* window = services_.window) {
            bestEffort("subwindow.focus", [window] {
                window->show();
                window->focus();
            });
        }
        emit focusRequested();
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowPrepareShowAnimation)) {
        emit showAnimationPrepared();
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowPlayShowAnimation)) {
        emit showAnimationPlayed();
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowClose)) {
        co_await hideThis();
        co_return ok;
    }
    if (method == QLatin1String(calls::kWindowSetPosition)) {
        WindowManager* window = services_.window;
        if (argument.isMap() && window) {
            const std::optional<double> x =
                strictNumber(argument.toMap().find(QStringLiteral("x")));
            const std::optional<double> y =
                strictNumber(argument.toMap().find(QStringLiteral("y")));
            if (x && y) {
                const QPoint target(int(std::lround(*x)), int(std::lround(*y)));
                // The main window's own placement: the move it causes is not the user's.
                if (placedAt_.empty() || placedAt_.back() != target) placedAt_.push_back(target);
                if (placedAt_.size() > kPlacementsKept) placedAt_.erase(placedAt_.begin());
                bestEffort("subwindow.set_position",
                           [window, target] { window->setPosition(target); });
            }
        }
        co_return ok;
    }
    co_return Value();
}

QCoro::Task<> SubwindowHost::hideThis() {
    if (WindowManager* window = services_.window)
        bestEffort("subwindow.hide", [window] { window->hide(); });
    if (!calls_.hasMainWindow()) co_return;
    auto report = calls_.reportHidden(args_.kind());
    co_await bestEffortAwait("subwindow.report_hidden", std::move(report));
}

void SubwindowHost::onWindowEvent(WindowEvent event) {
    if (event != WindowEvent::move || args_.kind() == WindowKind::main) return;
    QTimer::singleShot(0, this, [this] { reportMove(); });
}

QCoro::Task<> SubwindowHost::reportMove() {
    WindowManager* window = services_.window;
    if (!calls_.hasMainWindow() || !window) co_return;
    const std::optional<QPoint> at =
        bestEffort("subwindow.read_position", [window] { return window->position(); });
    if (!at) co_return;
    // Where the main window put this window is no offset of the user's. A move report can come
    // late, after further placements, so any recent placement counts; once the user has moved
    // the window elsewhere, none does.
    if (std::find(placedAt_.begin(), placedAt_.end(), *at) != placedAt_.end()) co_return;
    placedAt_.clear();
    auto report = calls_.reportMoved(args_.kind(), at->x(), at->y());
    co_await bestEffortAwait("subwindow.report_moved", std::move(report));
}

void SubwindowHost::startDragging() {
    if (WindowManager* window = services_.window)
        bestEffort("subwindow.drag", [window] { window->startDragging(); });
}

QCoro::Task<> SubwindowHost::callMain(const char* tag, QCoro::Task<Value> call) {
    // The main window may be busy or gone.
    co_await bestEffortAwait(tag, std::move(call));
}

QCoro::Task<> SubwindowHost::chooseLanguage(AppLanguage language) {
    QPointer<SubwindowHost> self(this);
    if (services_.localization) {
        auto change = services_.localization->setLanguage(language);
        co_await bestEffortAwait("subwindow.choose_language", std::move(change));
    }
    if (!self) co_return;
    auto tell = self->calls_.setUiLanguage(AppLanguageX::code(language));
    co_await callMain("subwindow.tell_language", std::move(tell));
}

QCoro::Task<> SubwindowHost::openHotkeysSettings() {
    auto open = calls_.openHotkeysSettings();
    co_await callMain("subwindow.open_hotkeys", std::move(open));
}

QCoro::Task<> SubwindowHost::openVoiceSettings() {
    auto open = calls_.openVoiceSettings();
    co_await callMain("subwindow.open_voice_settings", std::move(open));
}

}  // namespace tarvex
