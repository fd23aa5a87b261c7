#include "tarvex_app.h"

#include "app/desktop/tray_service.h"
#include "app/main_window_bootstrap.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/platform/window_manager/x11_window_state.h"
#include "app/service_graph.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/ui/theme/glass_card.h"
#include "app/ui/theme/style_sheet.h"
#include "app/ui/theme/tarvex_theme.h"
#include "app/window_instance.h"

#include <QVBoxLayout>

namespace tarvex {

TarvexApp::TarvexApp(WindowInstance& instance, QWidget* parent)
    : QFrame(parent),
      instance_(instance),
      graph_(std::make_unique<ServiceGraph>(instance)),
      bootstrap_(std::make_unique<MainWindowBootstrap>(*graph_)) {
    setObjectName(QStringLiteral("TarvexApp"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(theme::TarvexTheme::light().bodyFont());
    setStyleSheet(theme::styleSheet());
    // The window's tinted backdrop goes under the glass card only, not its shadow.
    setProperty(InstanceWindow::kBackdropInsetProperty,
                QVariant::fromValue(x11::translucencyAvailable() ? theme::GlassCard::kShadowMargins
                                                                 : QMargins()));
    setProperty(InstanceWindow::kBackdropRadiusProperty, theme::GlassCard::kRadius);

    ui::OverlayServices services;
    services.model = &graph_->viewModel();
    services.auth = &graph_->auth();
    services.tokens = &instance.authTokenStore();
    services.windows = &graph_->windows();
    services.localization = &graph_->localization();
    services.window = &instance.windowManager();
    services.copyToClipboard = instance.copyToClipboard();
    TrayService* tray = &graph_->tray();
    services.trayAvailable = [tray] { return tray->trayAvailable(); };
    services.quit = [tray] { return tray->quit(); };
    overlay_ = new ui::OverlayPage(std::move(services), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(overlay_);
    bootstrap_->start();
}

TarvexApp::~TarvexApp() {
    // The page reads the services: it goes first, then the bootstrap stops what it started
    // before the services go.
    delete overlay_;
    bootstrap_.reset();
    graph_.reset();
}

}  // namespace tarvex
