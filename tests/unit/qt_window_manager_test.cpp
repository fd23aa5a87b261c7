#include "app/platform/window_manager/qt_window_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <qcoro/qcorotask.h>

using namespace tarvex;

namespace {

struct TaskbarCase {
    const char* name;
    Platform platform;
    bool skipTaskbar;
    bool toolWindow;
};

}  // namespace

class QtWindowManagerTaskbar : public ::testing::TestWithParam<TaskbarCase> {};

// Windows keeps a window off the taskbar by making it a tool window; elsewhere a tool window
// would change how the window manager treats it, so only the taskbar hint is set.
TEST_P(QtWindowManagerTaskbar, KeepsTheWindowOffTheTaskbarThePlatformsWay) {
    QWidget window;
    QtWindowManager manager(&window, GetParam().platform);
    WindowOptions options;
    options.skipTaskbar = GetParam().skipTaskbar;
    bool ready = false;
    manager.waitUntilReadyToShow(options, [&ready]() -> QCoro::Task<> {
        ready = true;
        co_return;
    });
    QCoreApplication::processEvents();
    ASSERT_TRUE(ready);
    EXPECT_EQ(window.windowFlags().testFlag(Qt::Tool), GetParam().toolWindow);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));

    manager.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowFlags().testFlag(Qt::Tool), GetParam().toolWindow);
    manager.hide();
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, QtWindowManagerTaskbar,
    ::testing::Values(TaskbarCase{"WindowsSkipsAsToolWindow", Platform::windows, true, true},
                      TaskbarCase{"WindowsShownOnTaskbar", Platform::windows, false, false},
                      TaskbarCase{"LinuxUsesTheHintOnly", Platform::linuxDesktop, true, false},
                      TaskbarCase{"LinuxShownOnTaskbar", Platform::linuxDesktop, false, false}),
    [](const auto& p) { return std::string(p.param.name); });
