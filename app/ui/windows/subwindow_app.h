#pragma once

#include "app/windowing/window_args.h"

#include <QFrame>

namespace tarvex {

class WindowInstance;

namespace ui {
class SubwindowRoot;
}

// Root of a subwindow's screen tree: the window's look and texts, and the subwindow frame with the
// screen of its kind. It creates none of the main window's services.
class TarvexSubWindowApp : public QFrame {
    Q_OBJECT
public:
    TarvexSubWindowApp(WindowInstance& instance, WindowArgs args, QWidget* parent = nullptr);

    const WindowArgs& windowArgs() const { return args_; }
    ui::SubwindowRoot* root() const { return root_; }

private:
    WindowInstance& instance_;
    WindowArgs args_;
    ui::SubwindowRoot* root_;
};

}  // namespace tarvex
