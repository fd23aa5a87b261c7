#include "main.h"

#include "app/desktop/capture_protection_service.h"
#include "app/platform/screen/screen_info.h"
#include "app/platform/window_effects/window_effects.h"
#include "app/server_link/auth_token_store.h"
#include "app/server_link/deep_link_token.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"

#include <memory>

namespace tarvex {

WindowOptions windowOptionsFor(WindowKind kind) {
    const WindowKindDescriptor& d = descriptor(kind);
    WindowOptions o;
    o.size = QSize(d.initialSize.width, d.initialSize.height);
    o.minimumSize = QSize(d.minimumSize.width, d.minimumSize.height);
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
        qCWarning(lcStartup).noquote()
            << "[startup] placing the window failed: " + exceptionText(std::current_exception());
    }
}

namespace {

// Runs once the window manager has applied the options; shows the window last.
QCoro::Task<> completeWindowSetup(WindowKind kind, std::shared_ptr<StartupContext> ctx) {
    try {
        ctx->windowEffects->setEffect(WindowEffect::acrylic, QColor::fromRgba(kBackdropTint), true);
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << "[startup] backdrop failed: " + exceptionText(std::current_exception());
    }
    try {
        ctx->windowManager->setAlwaysOnTop(true);
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << "[startup] always-on-top failed: " + exceptionText(std::current_exception());
    }
    if (kind == WindowKind::main) positionTopRight(*ctx->windowManager, *ctx->screen);
    // Logs its own failure; the window is shown all the same.
    co_await ctx->captureProtection->enableExcludeFromCapture();
    // A subwindow is created hidden, often ahead of its first use; the subwindow manager shows
    // it when the user opens it. Showing it here would flash every prewarmed window on screen.
    if (kind != WindowKind::main) co_return;
    try {
        if (ctx->windowManager->isMinimized()) ctx->windowManager->restore();
        ctx->windowManager->show();
        ctx->windowManager->focus();
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << "[startup] showing the window failed: " + exceptionText(std::current_exception());
    }
}

}  // namespace

QCoro::Task<WindowArgs> appMain(QStringList arguments, StartupContext context) {
    auto ctx = std::make_shared<StartupContext>(std::move(context));

    for (auto& init : ctx->storeInits) co_await init();

    WindowArgs args;
    try {
        if (ctx->describeCurrentWindow) {
            if (auto description = ctx->describeCurrentWindow())
                args = WindowArgs::parse(description->arguments);
        }
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << "[startup] window arguments unreadable: " + exceptionText(std::current_exception());
        args = WindowArgs();
    }

    // Only the main window takes a token from the command line: every subwindow is started with
    // the same process arguments, and importing there would undo a sign-out made since.
    if (args.kind() == WindowKind::main)
        co_await maybeImportTokenFromArgs(arguments, *ctx->authTokenStore);

    ctx->windowManager->ensureInitialized();
    ctx->windowEffects->ensureInitialized();

    const WindowKind kind = args.kind();
    ctx->windowManager->waitUntilReadyToShow(
        windowOptionsFor(kind), [kind, ctx] { return completeWindowSetup(kind, ctx); });

    if (ctx->startRoot) ctx->startRoot(args);
    co_return args;
}

}  // namespace tarvex
