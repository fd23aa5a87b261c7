#include "root_factory.h"

#include "app/ui/windows/subwindow_app.h"
#include "app/ui/windows/tarvex_app.h"

namespace tarvex {

QWidget* createWindowRoot(WindowInstance& instance, const WindowArgs& args) {
    if (args.kind() == WindowKind::main) return new TarvexApp(instance);
    return new TarvexSubWindowApp(instance, args);
}

}  // namespace tarvex
