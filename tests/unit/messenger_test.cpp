#include "app/platform/channels/event_channel.h"
#include "app/platform/channels/method_channel.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QThread>

#include <thread>

using namespace tarvex;
using tarvex::test::await;
using tarvex::test::runUntil;

TEST(MethodChannel, DeliversCallsThroughTheEventLoopAndReturnsTheReply) {
    Messenger messenger;
    MethodChannel channel(&messenger, "tarvex/test");
    bool handlerRan = false;
    Value seen;
    channel.setMethodCallHandler([&](const MethodCall& call, MethodReply reply) {
        handlerRan = true;
        seen = call.arguments;
        reply(MethodResult::success(call.method + "!"));
    });

    auto task = channel.invokeMethod("ping", ValueMap{{"n", 1}});
    EXPECT_FALSE(handlerRan) << "a call must not run the handler re-entrantly";
    const Value reply = await(std::move(task));
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(reply.toString(), "ping!");
    EXPECT_EQ(seen.toMap().find("n")->toInt32(), 1);
}

TEST(MethodChannel, ErrorAndNotImplementedRepliesBecomeExceptions) {
    Messenger messenger;
    MethodChannel channel(&messenger, "tarvex/test");
    channel.setMethodCallHandler([](const MethodCall& call, MethodReply reply) {
        if (call.method == "fail")
            reply(MethodResult::error("E_BAD", "broken"));
        else
            reply(MethodResult::notImplemented());
    });
    try {
        await(channel.invokeMethod("fail"));
        FAIL() << "expected PlatformException";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), "E_BAD");
        EXPECT_EQ(e.message(), "broken");
    }
    EXPECT_THROW(await(channel.invokeMethod("other")), MissingPluginException);

    MethodChannel unhandled(&messenger, "tarvex/nobody");
    EXPECT_THROW(await(unhandled.invokeMethod("x")), MissingPluginException);
}

TEST(MethodChannel, AReplyGivenLaterStillArrives) {
    Messenger messenger;
    MethodChannel channel(&messenger, "tarvex/test");
    MethodReply pending;
    channel.setMethodCallHandler([&](const MethodCall&, MethodReply reply) { pending = reply; });
    bool done = false;
    Value result;
    auto task = channel.invokeMethod("slow").then([&](Value v) {
        result = v;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return bool(pending); }));
    EXPECT_FALSE(done);
    pending(MethodResult::success(true));
    pending(MethodResult::success(false));  // a second reply is ignored
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(result, Value(true));
}

TEST(EventChannel, EventsFromAnotherThreadArriveOnTheUiThreadInOrder) {
    Messenger messenger;
    EventChannel channel(&messenger, "tarvex/events");
    std::shared_ptr<EventSink> sink;
    channel.setStreamHandler(StreamHandler{
        [&](const Value&, std::shared_ptr<EventSink> s) -> std::optional<MethodResult> {
            sink = std::move(s);
            return std::nullopt;
        },
        [](const Value&) {}});

    std::vector<int> received;
    bool wrongThread = false;
    auto subscription =
        channel.listen(EventCallbacks{[&](const Value& v) {
                                          if (QThread::currentThread() != messenger.thread())
                                              wrongThread = true;
                                          received.push_back(v.toInt32());
                                      },
                                      {},
                                      {}});
    ASSERT_TRUE(runUntil([&] { return bool(sink); }));

    constexpr int kEvents = 2000;
    std::thread producer([sink] {
        for (int i = 0; i < kEvents; ++i) sink->success(Value(int32_t(i)));
    });
    producer.join();
    ASSERT_TRUE(runUntil([&] { return received.size() == kEvents; }));
    EXPECT_FALSE(wrongThread);
    for (int i = 0; i < kEvents; ++i) ASSERT_EQ(received[i], i);
}

TEST(EventChannel, CancelStopsDeliveryAndReachesTheHost) {
    Messenger messenger;
    EventChannel channel(&messenger, "tarvex/events");
    std::shared_ptr<EventSink> sink;
    int cancels = 0;
    channel.setStreamHandler(StreamHandler{
        [&](const Value&, std::shared_ptr<EventSink> s) -> std::optional<MethodResult> {
            sink = std::move(s);
            return std::nullopt;
        },
        [&](const Value&) { ++cancels; }});
    int events = 0;
    auto subscription = channel.listen(EventCallbacks{[&](const Value&) { ++events; }, {}, {}});
    ASSERT_TRUE(runUntil([&] { return bool(sink); }));
    sink->success(1);
    ASSERT_TRUE(runUntil([&] { return events == 1; }));

    subscription->cancel();
    sink->success(2);  // the old sink outlives the listen; its events are dropped
    ASSERT_TRUE(runUntil([&] { return cancels == 1; }));
    tarvex::test::drainEvents();
    EXPECT_EQ(events, 1);
}

TEST(EventChannel, ListeningWithoutAHandlerReportsAnError) {
    Messenger messenger;
    EventChannel channel(&messenger, "tarvex/none");
    QString error;
    auto subscription = channel.listen(
        EventCallbacks{{}, [&](const QString& code, const QString&) { error = code; }, {}});
    ASSERT_TRUE(runUntil([&] { return !error.isEmpty(); }));
}

TEST(EventChannel, ASinkThatOutlivesItsMessengerIsHarmless) {
    std::shared_ptr<EventSink> sink;
    {
        Messenger messenger;
        EventChannel channel(&messenger, "tarvex/events");
        channel.setStreamHandler(StreamHandler{
            [&](const Value&, std::shared_ptr<EventSink> s) -> std::optional<MethodResult> {
                sink = std::move(s);
                return std::nullopt;
            },
            {}});
        auto subscription = channel.listen(EventCallbacks{[](const Value&) {}, {}, {}});
        ASSERT_TRUE(runUntil([&] { return bool(sink); }));
        sink->success(1);  // queued, then its receiver goes away
    }
    sink->success(2);
    tarvex::test::drainEvents();
    SUCCEED();
}
