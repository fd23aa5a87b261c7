// Real paste on X11: a foreign client has the focus, then our window takes it;
// "paste_text" must land the text in the foreign window and leave it on the clipboard.
#include "app/desktop/text_insertion_service.h"
#include "app/platform/channels/messenger.h"
#include "app/platform/window_manager/instance_window.h"
#include "host/channels/text_insertion_channel.h"
#include "host/x11/x11_text_insertion.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

using namespace tarvex;
using namespace tarvex::host;
using tarvex::test::await;
using tarvex::test::runUntil;

namespace {

QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Runs a command while our event loop keeps serving X requests (the clipboard).
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    runUntil([&] { return p.state() == QProcess::NotRunning; });
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString clipboardFromOutside() {
    return run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
}

// What a user's click does: the window manager activates the window.
void activateLikeAUser(const QString& window) {
    run(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
}

QString activeWindow() {
    return run(QStringLiteral("xdotool"), {"getactivewindow"});
}

struct PasteFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(backend->isAvailable()) << "needs an X display with XTest";
        own.setWindowTitle("tarvex-own");
        own.resize(300, 200);
        own.move(600, 100);
        // As at start-up: the channel (and foreground tracking) exists before anything is focused.
        registerTextInsertionChannel(&messenger, &own, backend);
    }
    void TearDown() override {
        target.kill();
        target.waitForFinished();
    }
    void startForeignEditor() {
        target.start(PASTE_TARGET_PATH, {out});
        ASSERT_TRUE(target.waitForStarted());
        QString editor;
        ASSERT_TRUE(runUntil([&] {
            editor = run("xdotool",
                         {"search", "--onlyvisible", "--pid", QString::number(target.processId())})
                         .section('\n', 0, 0);
            return !editor.isEmpty();
        })) << "the editor never showed a window";
        activateLikeAUser(editor);
        ASSERT_TRUE(runUntil([&] { return backend->lastForeignWindow() == editor.toULong(); }))
            << "the editor's activation was not noticed; active: " << activeWindow().toStdString();
    }

    std::shared_ptr<X11TextInsertionBackend> backend = std::make_shared<X11TextInsertionBackend>();
    InstanceWindow own;
    Messenger messenger;
    TextInsertionService service{&messenger};
    QTemporaryDir dir;
    QString out = dir.filePath("typed.txt");
    QProcess target;
};

}  // namespace

TEST_F(PasteFixture, LandsInTheRememberedForeignWindowWhenOursIsInFront) {
    startForeignEditor();
    const auto foreign = backend->lastForeignWindow();
    own.show();
    own.activateWindow();
    ASSERT_TRUE(runUntil([&] { return own.isActiveWindow(); }))
        << "our window never took the focus";
    EXPECT_EQ(backend->lastForeignWindow(), foreign) << "our own window is never remembered";

    const QString text = QString::fromUtf8("Tarvex paste: naïve café 😀 𝄞 end");
    EXPECT_TRUE(await(service.pasteTextAtCursor("  " + text + "\n")));
    EXPECT_TRUE(runUntil([&] { return readFile(out) == text; }))
        << "editor holds: " << readFile(out).toStdString();
    EXPECT_EQ(clipboardFromOutside(), text);
}

TEST_F(PasteFixture, LandsInTheForeignWindowThatStaysInFront) {
    startForeignEditor();
    const QString text = QString::fromUtf8("dictated 𝕏 text");
    EXPECT_TRUE(await(service.pasteTextAtCursor(text)));
    EXPECT_TRUE(runUntil([&] { return readFile(out) == text; }))
        << "editor holds: " << readFile(out).toStdString();
}

// The window in front when tracking starts (usually the terminal that launched us) is not a
// paste target: only a foreign window that comes to the front afterwards is remembered.
TEST_F(PasteFixture, WindowInFrontBeforeTrackingStartsIsNotRemembered) {
    startForeignEditor();
    auto late = std::make_shared<X11TextInsertionBackend>();
    late->ensureForegroundTracking();
    EXPECT_EQ(late->lastForeignWindow(), 0u);
    own.show();
    own.activateWindow();
    const QString ownId = QString::number(own.winId());
    ASSERT_TRUE(runUntil([&] { return own.isActiveWindow() && activeWindow() == ownId; }))
        << "our window never took the focus";

    std::optional<bool> pasted;
    late->pasteText(NativeWindow(own.winId()), "not for the terminal",
                    [&](bool ok) { pasted = ok; });
    ASSERT_TRUE(runUntil([&] { return pasted.has_value(); }));
    EXPECT_FALSE(*pasted);
    EXPECT_EQ(late->lastForeignWindow(), 0u);
    EXPECT_TRUE(readFile(out).isEmpty());
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "x11 paste test: no DISPLAY, skipped\n");
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
