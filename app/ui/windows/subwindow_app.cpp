#include "subwindow_app.h"

#include "app/desktop/text_insertion_service.h"
#include "app/localization/localization_service.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/platform/window_manager/x11_window_state.h"
#include "app/ui/theme/glass_card.h"
#include "app/ui/theme/style_sheet.h"
#include "app/ui/theme/tarvex_theme.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/window_instance.h"

#include <QVBoxLayout>

namespace tarvex {

TarvexSubWindowApp::TarvexSubWindowApp(WindowInstance& instance, WindowArgs args, QWidget* parent)
    : QFrame(parent), instance_(instance), args_(std::move(args)) {
    setObjectName(QStringLiteral("TarvexSubWindowApp"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(theme::TarvexTheme::light().bodyFont());
    setStyleSheet(theme::styleSheet());
    // The window's tinted backdrop goes under the glass card only, not its shadow.
    setProperty(InstanceWindow::kBackdropInsetProperty,
                QVariant::fromValue(x11::translucencyAvailable() ? theme::GlassCard::kShadowMargins
                                                                 : QMargins()));
    setProperty(InstanceWindow::kBackdropRadiusProperty, theme::GlassCard::kRadius);

    // The stored UI language, without waiting: the first frame may show Russian texts and is
    // redrawn once loading has finished.
    instance.localization().ensureLoaded();

    ui::SubwindowServices services;
    services.localization = &instance.localization();
    services.window = &instance.windowManager();
    services.facility = instance.context().facility;
    services.ownId = instance.id();
    // The answer window pastes through this window's text-insertion channel to the host.
    TextInsertionService* insertion = &instance.textInsertion();
    services.makeBody = [insertion,
                         copy = instance.copyToClipboard()](ui::SubwindowBodyContext context) {
        context.pasteTextAtCursor = [insertion](QString text) {
            return insertion->pasteTextAtCursor(std::move(text));
        };
        context.copyToClipboard = copy;
        return ui::bodyFor(context);
    };
    root_ = new ui::SubwindowRoot(std::move(services), args_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root_);
    root_->init();
}

}  // namespace tarvex
