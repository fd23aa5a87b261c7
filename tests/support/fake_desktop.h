#pragma once

#include "app/desktop/subwindow_actions.h"
#include "app/platform/region_capture/region_capture.h"
#include "app/platform/tray/tray_facility.h"
#include "app/support/callback_awaiter.h"
#include "tests/support/fake_platform.h"

#include <QFile>

#include <functional>
#include <stdexcept>

namespace tarvex::test {

// Records each subwindow operation in the shared journal.
class RecordingSubwindowActions final : public SubwindowActions {
public:
    explicit RecordingSubwindowActions(Journal& j) : journal(j) {}
    QCoro::Task<> openAnswer() override {
        journal.add("windows.openAnswer");
        co_return;
    }
    QCoro::Task<> openHistory() override {
        journal.add("windows.openHistory");
        co_return;
    }
    QCoro::Task<> openSettings() override {
        journal.add("windows.openSettings");
        co_return;
    }
    QCoro::Task<> closeAllSubwindows() override {
        journal.add("windows.closeAll");
        if (failClose) throw std::runtime_error("a subwindow would not close");
        co_return;
    }
    Journal& journal;
    bool failClose = false;
};

// Region capture that does what the test scripts instead of asking a user.
class ScriptedRegionCapture final : public RegionCapture {
public:
    enum class Outcome { writePng, cancel, fail, writeEmpty, writeElsewhere };

    explicit ScriptedRegionCapture(Journal& j) : journal(j) {}
    QCoro::Task<std::optional<QString>> captureRegion(QString path) override {
        journal.add("capture");
        paths << path;
        if (whileSelecting) whileSelecting();
        if (holdSelection) {
            // The "user" takes their time: the capture waits until the test lets it go on.
            std::function<void(std::function<void(bool)>)> wait =
                [this](std::function<void(bool)> done) { releaseSelection = std::move(done); };
            co_await awaitCallback<bool>(std::move(wait));
        }
        switch (outcome) {
            case Outcome::cancel:
                co_return std::nullopt;
            case Outcome::fail:
                // Half a file, as a capture that breaks while writing may leave.
                write(path, "partial");
                throw std::runtime_error("no screen to capture");
            case Outcome::writeEmpty:
                write(path, QByteArray());
                co_return path;
            case Outcome::writeElsewhere:
                write(elsewhere, png);
                co_return elsewhere;
            case Outcome::writePng:
                break;
        }
        write(path, png);
        co_return path;
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the test file");
        f.write(bytes);
    }

    Journal& journal;
    Outcome outcome = Outcome::writePng;
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\nfake picture", 20);
    QString elsewhere;
    QStringList paths;
    // Runs while the "user" selects (the overlay's state can be checked here).
    std::function<void()> whileSelecting;
    // With holdSelection, each capture waits until releaseSelection is called.
    bool holdSelection = false;
    std::function<void(bool)> releaseSelection;
};

// A tray that records what it was asked; tests send it the clicks a user would make.
class FakeTrayFacility final : public TrayFacility {
public:
    explicit FakeTrayFacility(Journal& j) : journal(j) {}
    bool isAvailable() const override { return available; }
    void setListener(Listener l) override {
        journal.add(l ? "tray.listen" : "tray.unlisten");
        listener = std::move(l);
    }
    void setIcon(const QString& path) override {
        journal.add("tray.icon");
        if (failIcon) throw std::runtime_error("icon refused");
        iconPath = path;
    }
    void setToolTip(const QString& text) override {
        journal.add("tray.tooltip");
        toolTip = text;
    }
    void setContextMenu(const QList<TrayMenuItem>& items) override {
        journal.add("tray.menu");
        menu = items;
    }
    void popUpContextMenu() override { journal.add("tray.popup"); }
    void destroy() override {
        journal.add("tray.destroy");
        iconPath.clear();
    }
    void send(TrayEvent event) {
        if (listener) listener(event);
    }
    // Clicks the menu entry with this key; false when the menu has none.
    bool click(const QString& key) {
        for (const TrayMenuItem& item : menu) {
            if (item.key == key) {
                send({TrayEventKind::menuItemClick, item.id});
                return true;
            }
        }
        return false;
    }

    Journal& journal;
    bool available = true;
    bool failIcon = false;
    Listener listener;
    QString iconPath;
    QString toolTip;
    QList<TrayMenuItem> menu;
};

}  // namespace tarvex::test
