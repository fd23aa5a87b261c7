#pragma once

#include "app/platform/system/this_platform.h"
#include "app/platform/window_manager/window_manager.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tarvex {

// The window manager over one top-level QWidget.
class QtWindowManager final : public QObject, public WindowManager {
public:
    // `platform` decides how a window stays off the taskbar (a tool window on Windows, a window
    // manager hint elsewhere).
    explicit QtWindowManager(QWidget* window, Platform platform = kThisPlatform);

    void ensureInitialized() override {}
    void waitUntilReadyToShow(WindowOptions options,
                              std::function<QCoro::Task<>()> onReady) override;
    void setAlwaysOnTop(bool onTop) override;
    QSize size() const override;
    void setSize(QSize size) override;
    void setMinimumSize(QSize size) override;
    bool isVisible() const override;
    void setTitle(const QString& title) override;
    QString title() const override;
    QPoint position() const override;
    void setPosition(QPoint topLeft) override;
    bool isMinimized() const override;
    void restore() override;
    void show() override;
    void focus() override;
    void hide() override;
    void startDragging() override;
    void setPreventClose(bool prevent) override { preventClose_ = prevent; }
    void setEventListener(std::function<void(WindowEvent)> listener) override {
        listener_ = std::move(listener);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window() const;
    void applyOptions(const WindowOptions& options);
    void setFlag(Qt::WindowType flag, bool on);

    QPointer<QWidget> window_;
    Platform platform_;
    bool skipTaskbar_ = false;
    bool preventClose_ = false;
    std::function<void(WindowEvent)> listener_;
};

}  // namespace tarvex
