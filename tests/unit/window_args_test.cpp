#include "app/windowing/window_args.h"

#include <gtest/gtest.h>

using namespace tarvex;

struct ParseCase {
    const char* name;
    const char* text;
    WindowKind kind;
    std::optional<QString> id;
    const char* payload;
};

class WindowArgsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WindowArgsParse, GivesKindIdAndPayload) {
    const auto& c = GetParam();
    const WindowArgs a = WindowArgs::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(a.kind(), c.kind);
    EXPECT_EQ(a.mainWindowId(), c.id);
    EXPECT_EQ(a.payload().dump(), c.payload);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowArgsParse,
    ::testing::Values(
        ParseCase{"empty", "", WindowKind::main, std::nullopt, "{}"},
        ParseCase{"blank", "   \n", WindowKind::main, std::nullopt, "{}"},
        ParseCase{"trimmedIdListPayload", R"({"kind":"history","mainWindowId":" 0 ","payload":[]})",
                  WindowKind::history, "0", "{}"},
        ParseCase{"caseMatters", R"({"kind":"History"})", WindowKind::main, std::nullopt, "{}"},
        ParseCase{"integerId", R"({"kind":"answer","mainWindowId":7})", WindowKind::answer, "7",
                  "{}"},
        ParseCase{"array", R"([{"kind":"answer"}])", WindowKind::main, std::nullopt, "{}"},
        ParseCase{"notJson", "{kind: answer", WindowKind::main, std::nullopt, "{}"},
        ParseCase{"bareString", R"("answer")", WindowKind::main, std::nullopt, "{}"},
        ParseCase{"nullId", R"({"kind":"profile","mainWindowId":null})", WindowKind::profile,
                  std::nullopt, "{}"},
        ParseCase{"blankId", R"({"kind":"profile","mainWindowId":"  "})", WindowKind::profile,
                  std::nullopt, "{}"},
        ParseCase{"boolId", R"({"kind":"profile","mainWindowId":true})", WindowKind::profile,
                  "true", "{}"},
        ParseCase{"numberKind", R"({"kind":3})", WindowKind::main, std::nullopt, "{}"},
        ParseCase{"payloadKeptInOrder",
                  R"({"kind":"promptSources","payload":{"title":"T","b":1,"a":2}})",
                  WindowKind::promptSources, std::nullopt, R"({"title":"T","b":1,"a":2})"},
        ParseCase{"hugeUnsignedId", R"({"kind":"answer","mainWindowId":18446744073709551615})",
                  WindowKind::answer, "18446744073709551615", "{}"},
        ParseCase{"deepNesting", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
                  WindowKind::main, std::nullopt, "{}"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(WindowArgs, EncodeWritesKindIdPayloadInOrder) {
    const WindowArgs a(WindowKind::answer, QString("0"), {{"title", "x"}});
    EXPECT_EQ(a.encode(), R"({"kind":"answer","mainWindowId":"0","payload":{"title":"x"}})");
    EXPECT_EQ(WindowArgs().encode(), R"({"kind":"main","mainWindowId":null,"payload":{}})");
}

TEST(WindowArgs, EveryKindSurvivesEncodeAndParse) {
    for (WindowKind kind : kAllWindowKinds) {
        const WindowArgs a(kind, QString("12"), {{"title", "Tarvex — x"}});
        EXPECT_EQ(WindowArgs::parse(a.encode()), a) << windowKindName(kind).toStdString();
    }
}

TEST(WindowArgs, ADeeplyNestedPayloadIsRefusedNotCopied) {
    // Deep enough that copying or printing the payload would overflow the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const QString text = QString::fromStdString(
        R"({"kind":"answer","mainWindowId":"7","payload":{"a":)" + deep + "}}");
    EXPECT_EQ(WindowArgs::parse(text), WindowArgs());
    // Ordinary nesting still reads.
    const WindowArgs shallow =
        WindowArgs::parse(QStringLiteral(R"({"kind":"answer","payload":{"a":[[[{"b":[1]}]]]}})"));
    EXPECT_EQ(shallow.kind(), WindowKind::answer);
    EXPECT_EQ(shallow.payload().dump(), R"({"a":[[[{"b":[1]}]]]})");
}

TEST(WindowArgs, CopyWithCanClearTheId) {
    const WindowArgs a(WindowKind::history, QString("3"));
    EXPECT_EQ(a.copyWith(std::nullopt, std::optional<QString>()).mainWindowId(), std::nullopt);
    EXPECT_EQ(a.copyWith(WindowKind::answer).kind(), WindowKind::answer);
    EXPECT_EQ(a.copyWith(WindowKind::answer).mainWindowId(), QString("3"));
}
