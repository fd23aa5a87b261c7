#pragma once

#include "app/windowing/window_args.h"

#include <QFrame>

namespace tarvex {

class WindowInstance;

// Root of a subwindow's screen tree.
class TarvexSubWindowApp : public QFrame {
    Q_OBJECT
public:
    TarvexSubWindowApp(WindowInstance& instance, WindowArgs args, QWidget* parent = nullptr);

    const WindowArgs& windowArgs() const { return args_; }

private:
    WindowInstance& instance_;
    WindowArgs args_;
};

}  // namespace tarvex
