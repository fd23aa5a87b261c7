#pragma once

#include <QFrame>

#include <memory>

namespace tarvex {

class MainWindowBootstrap;
class ServiceGraph;
class WindowInstance;

namespace ui {
class OverlayPage;
}

// Root of the main window's screen tree: owns the main window's services and runs them.
class TarvexApp : public QFrame {
    Q_OBJECT
public:
    explicit TarvexApp(WindowInstance& instance, QWidget* parent = nullptr);
    ~TarvexApp() override;

    ServiceGraph& services() const { return *graph_; }
    MainWindowBootstrap& bootstrap() const { return *bootstrap_; }
    ui::OverlayPage* overlay() const { return overlay_; }

private:
    WindowInstance& instance_;
    std::unique_ptr<ServiceGraph> graph_;
    std::unique_ptr<MainWindowBootstrap> bootstrap_;
    ui::OverlayPage* overlay_ = nullptr;
};

}  // namespace tarvex
