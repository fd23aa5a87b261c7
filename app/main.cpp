#include "main.h"

#include "app/platform/screen/screen_info.h"
#include "app/platform/window_effects/window_effects.h"
#include "app/services/auth_token_store.h"
#include "app/services/capture_protection_service.h"
#include "app/services/deep_link_token.h"

#include <map>
#include <memory>

namespace tarvex {

WindowOptions windowOptionsFor(WindowKind kind) {
    struct Sizes {
        QSize initial;
        QSize minimum;
    };
    static const std::map<WindowKind, Sizes> table = {
        {WindowKind::main, {{380, 700}, {340, 360}}},
        {WindowKind::settings, {{420, 520}, {420, 360}}},
        {WindowKind::history, {{640, 620}, {460, 420}}},
        {WindowKind::answer, {{560, 520}, {420, 360}}},
        {WindowKind::voiceSettings, {{420, 600}, {420, 360}}},
        {WindowKind::ttsSettings, {{420, 520}, {420, 420}}},
        {WindowKind::hotkeysSettings, {{460, 420}, {420, 320}}},
        {WindowKind::profile, {{460, 360}, {420, 320}}},
        {WindowKind::promptSources, {{420, 560}, {420, 360}}},
    };
    const Sizes& s = table.at(kind);
    WindowOptions o;
    o.size = s.initial;
    o.minimumSize = s.minimum;
    return o;
}

void positionTopRight(WindowManager& windowManager, const ScreenInfo& screen) {
    try {
        const auto display = screen.primaryDisplay();
        if (!display) return;
        const QSize work = display->visibleSize.value_or(display->size);
        const QPoint origin = display->visiblePosition.value_or(QPoint(0, 0));
        const QSize size = windowManager.size();
        windowManager.setPosition(QPoint(origin.x() + work.width() - size.width() - kTopRightMargin,
                                         origin.y() + kTopRightMargin));
    } catch (...) {
    }
}

namespace {

// Runs once the window manager has applied the options; shows the window last.
QCoro::Task<> completeWindowSetup(WindowKind kind, std::shared_ptr<StartupContext> ctx) {
    try {
        ctx->windowEffects->setEffect(WindowEffect::acrylic, QColor::fromRgba(kBackdropTint), true);
    } catch (...) {
    }
    try {
        ctx->windowManager->setAlwaysOnTop(true);
    } catch (...) {
    }
    if (kind == WindowKind::main) positionTopRight(*ctx->windowManager, *ctx->screen);
    // Logs its own failure; the window is shown all the same.
    co_await ctx->captureProtection->enableExcludeFromCapture();
    try {
        if (ctx->windowManager->isMinimized()) ctx->windowManager->restore();
        ctx->windowManager->show();
        ctx->windowManager->focus();
    } catch (...) {
    }
}

}  // namespace

QCoro::Task<WindowArgs> appMain(QStringList arguments, StartupContext context) {
    auto ctx = std::make_shared<StartupContext>(std::move(context));

    for (auto& init : ctx->storeInits) co_await init();

    co_await maybeImportTokenFromArgs(arguments, *ctx->authTokenStore);

    WindowArgs args;
    try {
        if (ctx->describeCurrentWindow) {
            if (auto description = ctx->describeCurrentWindow())
                args = WindowArgs::parse(description->arguments);
        }
    } catch (...) {
        args = WindowArgs();
    }

    ctx->windowManager->ensureInitialized();
    ctx->windowEffects->ensureInitialized();

    const WindowKind kind = args.kind();
    ctx->windowManager->waitUntilReadyToShow(
        windowOptionsFor(kind), [kind, ctx] { return completeWindowSetup(kind, ctx); });

    if (ctx->startRoot) ctx->startRoot(args);
    co_return args;
}

}  // namespace tarvex
