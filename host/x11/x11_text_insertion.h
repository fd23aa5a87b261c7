#pragma once

#include "host/backends/text_insertion_backend.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QSocketNotifier;

namespace tarvex::host {

// Text insertion on X11: the foreign foreground window is followed through the
// root window's _NET_ACTIVE_WINDOW, the text goes on the Qt clipboard, the
// target is activated through the window manager and receives Ctrl+V via XTest.
// Uses its own Xlib connection so its event selection never disturbs Qt's.
class X11TextInsertionBackend final : public QObject, public TextInsertionBackend {
    Q_OBJECT
public:
    X11TextInsertionBackend();
    ~X11TextInsertionBackend() override;

    // False when the display cannot be opened or XTest is missing.
    bool isAvailable() const;

    void ensureForegroundTracking() override;
    void pasteText(NativeWindow boundWindow, const std::string& utf8Text,
                   std::function<void(bool)> done) override;

    // The remembered foreign foreground window (0 when none); for diagnostics and tests.
    NativeWindow lastForeignWindow() const { return lastForeign_; }

private:
    struct Display;
    void drainEvents();
    void noteActiveWindow();

    std::unique_ptr<Display> x_;
    QSocketNotifier* notifier_ = nullptr;
    NativeWindow lastForeign_ = 0;
    // What was in front when tracking started, and whether anything else has been since.
    unsigned long activeAtStart_ = 0;
    bool frontChanged_ = false;
};

}  // namespace tarvex::host
