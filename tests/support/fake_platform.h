#pragma once

#include "app/platform/screen/screen_info.h"
#include "app/platform/window_effects/window_effects.h"
#include "app/platform/window_manager/window_manager.h"

#include <QStringList>
#include <QTimer>

#include <stdexcept>

namespace tarvex::test {

// Records every window operation in order, as one journal shared by the fakes.
struct Journal {
    QStringList entries;
    void add(const QString& e) { entries << e; }
};

class FakeWindowManager final : public WindowManager {
public:
    explicit FakeWindowManager(Journal& j) : journal(j) {}

    void ensureInitialized() override { journal.add("wm.init"); }
    void waitUntilReadyToShow(WindowOptions o, std::function<QCoro::Task<>()> onReady) override {
        journal.add("wm.waitUntilReadyToShow");
        options = o;
        QTimer::singleShot(0, [this, onReady] {
            journal.add("wm.optionsApplied");
            size_ = options.size;
            onReady();
        });
    }
    void setAlwaysOnTop(bool on) override {
        if (failAlwaysOnTop) throw std::runtime_error("always-on-top refused");
        journal.add(on ? "wm.alwaysOnTop" : "wm.notOnTop");
        alwaysOnTop = on;
    }
    QSize size() const override { return size_; }
    void setSize(QSize s) override {
        journal.add(QStringLiteral("wm.setSize(%1,%2)").arg(s.width()).arg(s.height()));
        size_ = s;
    }
    void setMinimumSize(QSize s) override {
        journal.add(QStringLiteral("wm.setMinimumSize(%1,%2)").arg(s.width()).arg(s.height()));
        minimumSize = s;
    }
    bool isVisible() const override { return visible; }
    void setTitle(const QString& t) override {
        journal.add(QStringLiteral("wm.setTitle(%1)").arg(t));
        title_ = t;
    }
    QString title() const override { return title_; }
    void startDragging() override { journal.add("wm.startDragging"); }
    QPoint position() const override { return position_; }
    void setPosition(QPoint p) override {
        journal.add(QStringLiteral("wm.setPosition(%1,%2)").arg(p.x()).arg(p.y()));
        position_ = p;
    }
    bool isMinimized() const override { return minimized; }
    void restore() override {
        journal.add("wm.restore");
        minimized = false;
    }
    void show() override {
        journal.add("wm.show");
        visible = true;
    }
    void focus() override { journal.add("wm.focus"); }
    void hide() override {
        journal.add("wm.hide");
        visible = false;
    }
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void setEventListener(std::function<void(WindowEvent)> l) override { listener = std::move(l); }
    // What the window system would report.
    void emitEvent(WindowEvent event) {
        if (listener) listener(event);
    }
    void moveTo(QPoint p) {
        position_ = p;
        emitEvent(WindowEvent::move);
    }
    void resizeTo(QSize s) {
        size_ = s;
        emitEvent(WindowEvent::resize);
    }

    Journal& journal;
    WindowOptions options;
    bool alwaysOnTop = false;
    bool visible = false;
    bool minimized = false;
    bool failAlwaysOnTop = false;
    QSize minimumSize;
    QString title_;
    bool preventClose = false;
    std::function<void(WindowEvent)> listener;

private:
    QSize size_{800, 600};
    QPoint position_;
};

class FakeWindowEffects final : public WindowEffects {
public:
    explicit FakeWindowEffects(Journal& j) : journal(j) {}
    void ensureInitialized() override { journal.add("effects.init"); }
    bool setEffect(WindowEffect effect, QColor t, bool d) override {
        if (fail) throw std::runtime_error("no effect");
        journal.add(effect == WindowEffect::acrylic ? "effects.acrylic" : "effects.disabled");
        tint = t;
        dark = d;
        return true;
    }
    Journal& journal;
    QColor tint;
    bool dark = false;
    bool fail = false;
};

class FakeScreenInfo final : public ScreenInfo {
public:
    std::optional<DisplayInfo> primaryDisplay() const override {
        if (fail) throw std::runtime_error("no screen");
        return display;
    }
    std::optional<DisplayInfo> display =
        DisplayInfo{QSize(1920, 1080), QSize(1920, 1040), QPoint(0, 40)};
    bool fail = false;
};

}  // namespace tarvex::test
