// GoogleTest entry point with a QApplication, so tests can run the event loop.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// After each test (its fixture already destroyed), the events it left queued are delivered:
// coroutines that waited on a posted step wake, find their objects gone and end, instead of
// staying suspended until the process exits (LeakSanitizer reports their frames).
class DeliverLeftoverEvents final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeliverLeftoverEvents);
    return RUN_ALL_TESTS();
}
