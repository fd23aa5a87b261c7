// Real paste on X11: a foreign client has the focus, then our window takes it;
// "paste_text" must land the text in the foreign window and leave it on the clipboard.
#include "app/platform/channels/messenger.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/services/text_insertion_service.h"
#include "host/channels/text_insertion_channel.h"
#include "host/x11/x11_text_insertion.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

// Reads the clipboard through another X client while our event loop serves it.
QString clipboardFromOutside() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    runUntil([&] { return xclip.state() == QProcess::NotRunning; });
    return QString::fromUtf8(xclip.readAllStandardOutput());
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
        ASSERT_TRUE(runUntil([&] { return backend->lastForeignWindow() != 0; }))
            << "the foreign editor never became the active window";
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
