#include "main_window_call_handler.h"

#include "app/desktop/hotkey_validation.h"
#include "app/localization/app_language.h"
#include "app/localization/localization_service.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/server_link/auth_service.h"
#include "app/windowing/multi_window_service.h"
#include "app/windowing/window_call_vocabulary.h"

namespace tarvex {

namespace {

// The reply a refused hotkey change answers with.
const char* refusalCode(HotkeyRefusal refusal) {
    switch (refusal) {
        case HotkeyRefusal::none:
            break;
        case HotkeyRefusal::badArgs:
            return calls::kBadArgs;
        case HotkeyRefusal::badBinding:
            return calls::kBadBinding;
        case HotkeyRefusal::needModifier:
            return calls::kNeedModifier;
        case HotkeyRefusal::reserved:
            return calls::kReserved;
        case HotkeyRefusal::duplicate:
            return calls::kDuplicate;
    }
    return calls::kOk;
}

}  // namespace

MainWindowCallHandler::MainWindowCallHandler(Services services) : services_(std::move(services)) {}

QCoro::Task<Value> MainWindowCallHandler::handle(QString method, Value argument) {
    const Value ok(calls::kOk);
    if (method == QLatin1String(calls::kAuthOpenLogin)) {
        if (services_.auth) co_await services_.auth->signIn();
        co_return ok;
    }
    if (method == QLatin1String(calls::kAuthSignOut)) {
        if (services_.auth) co_await services_.auth->signOut();
        co_return ok;
    }
    if (method == QLatin1String(calls::kUiLanguageSet)) {
        const QString text = calls::textArgument(argument);
        // Capture what outlives this call before waiting: the windows may go meanwhile.
        QPointer<MultiWindowService> windows = services_.windows;
        if (services_.localization)
            co_await services_.localization->setLanguage(AppLanguageX::fromRaw(text));
        if (windows) co_await windows->broadcastUiLanguage(text);
        co_return ok;
    }
    if (method == QLatin1String(calls::kHotkeysSet)) {
        if (!services_.hotkeys) co_return Value();
        const HotkeyChange change = checkHotkeyChange(argument, *services_.hotkeys);
        if (change.refusal != HotkeyRefusal::none) co_return Value(refusalCode(change.refusal));
        QPointer<MultiWindowService> windows = services_.windows;
        co_await services_.hotkeys->write(change.action, change.binding);
        if (services_.restartHotkeys) co_await services_.restartHotkeys();
        // The hotkeys window shows the stored binding as soon as it hears the call went through.
        if (windows) co_await windows->pushStateToWindows();
        co_return ok;
    }
    if (method == QLatin1String(calls::kHotkeysReset)) {
        if (!services_.hotkeys) co_return Value();
        QPointer<MultiWindowService> windows = services_.windows;
        co_await services_.hotkeys->reset(hotkeyActionOrDefault(calls::textArgument(argument)));
        if (services_.restartHotkeys) co_await services_.restartHotkeys();
        if (windows) co_await windows->pushStateToWindows();
        co_return ok;
    }
    if (!services_.windows) co_return Value();
    co_return co_await services_.windows->handleCallFromOtherWindow(std::move(method),
                                                                    std::move(argument));
}

}  // namespace tarvex
