#pragma once

#include <QFrame>

namespace tarvex {

class WindowInstance;

// Root of the main window's screen tree.
class TarvexApp : public QFrame {
    Q_OBJECT
public:
    explicit TarvexApp(WindowInstance& instance, QWidget* parent = nullptr);

private:
    WindowInstance& instance_;
};

}  // namespace tarvex
