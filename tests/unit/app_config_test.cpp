#include "app/server_link/app_config.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tarvex;

using tarvex::test::FakeEnvironment;

struct WsCase {
    const char* input;
    const char* expected;
};

class NormalizeWsUrl : public ::testing::TestWithParam<WsCase> {};

TEST_P(NormalizeWsUrl, Normalises) {
    EXPECT_EQ(AppConfig::normalizeWsUrl(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormalizeWsUrl,
    ::testing::Values(WsCase{"example.org", "wss://example.org/ws"},
                      WsCase{"  example.org  ", "wss://example.org/ws"},
                      WsCase{"example.org:9000", "wss://example.org:9000/ws"},
                      WsCase{"https://example.org/", "wss://example.org/ws"},
                      WsCase{"https://example.org", "wss://example.org/ws"},
                      WsCase{"http://127.0.0.1:8787/realtime", "ws://127.0.0.1:8787/realtime"},
                      WsCase{"ws://h/ws?x=1#f", "ws://h/ws?x=1#f"},
                      WsCase{"HTTP://example.org", "ws://example.org/ws"},
                      WsCase{"ftp://example.org/files", "ftp://example.org/files"}, WsCase{"", ""},
                      WsCase{"   ", "   "}, WsCase{"http://exa mple.org", "http://exa mple.org"}));

TEST(AppConfig, WebSocketUrlUsesTheNormalisedOverride) {
    FakeEnvironment env;
    env.set("TARVEX_WS_URL", " localhost:8787 ");
    EXPECT_EQ(AppConfig(env.lookup()).webSocketUrl(), "wss://localhost:8787/ws");
}

TEST(AppConfig, EachAddressReadsItsOwnVariable) {
    QStringList asked;
    const AppConfig config([&asked](const QString& name) {
        asked << name;
        return QString();
    });
    config.apiBaseUrl();
    config.authBaseUrl();
    config.webSocketUrl();
    EXPECT_EQ(asked, QStringList({"TARVEX_API_URL", "TARVEX_AUTH_URL", "TARVEX_WS_URL"}));
}

TEST(AppConfig, BlankOrUnusableOverridesGiveTheDefaults) {
    FakeEnvironment env;
    env.set("TARVEX_WS_URL", "   ");
    env.set("TARVEX_API_URL", "   ");
    env.set("TARVEX_AUTH_URL", "::not a url::");
    const AppConfig config(env.lookup());
    EXPECT_EQ(config.webSocketUrl(), TARVEX_TEST_DEFAULT_WS_URL);
    EXPECT_EQ(config.apiBaseUrl().toString(), TARVEX_TEST_DEFAULT_API_URL);
    EXPECT_EQ(config.authBaseUrl(), AppConfig::defaultAuthBaseUrl());
    EXPECT_EQ(AppConfig(FakeEnvironment().lookup()).webSocketUrl(), TARVEX_TEST_DEFAULT_WS_URL)
        << "unset variables give the defaults too";
}

TEST(AppConfig, OverridesAreReadOnEveryCall) {
    FakeEnvironment env;
    env.set("TARVEX_API_URL", "http://127.0.0.1:8787/ignored/path");
    const AppConfig config(env.lookup());
    EXPECT_EQ(config.apiBaseUrl().toString(), "http://127.0.0.1:8787/ignored/path");
    env.set("TARVEX_API_URL", "http://127.0.0.1:9999");
    EXPECT_EQ(config.apiBaseUrl().port(), 9999);
    env.set("TARVEX_AUTH_URL", "https://auth.example.org/auth/");
    EXPECT_EQ(config.authBaseUrl().host(), "auth.example.org");
}

TEST(AppConfig, DefaultsHaveTheirForms) {
    const QUrl api = AppConfig::defaultApiBaseUrl();
    EXPECT_EQ(api.scheme(), "https");
    EXPECT_TRUE(api.path().isEmpty());
    EXPECT_EQ(AppConfig::defaultAuthBaseUrl().path(), "/auth/");
    const QUrl ws(AppConfig::defaultWebSocketUrl());
    EXPECT_EQ(ws.scheme(), "wss");
    EXPECT_EQ(ws.path(), "/ws");
    EXPECT_EQ(ws.host(), api.host());
}

struct IgnoredCase {
    const char* variable;
    const char* value;
};

class IgnoredOverride : public ::testing::TestWithParam<IgnoredCase> {};

// Addresses that would make broken endpoints are ignored, and the log says which variable.
TEST_P(IgnoredOverride, FallsBackToTheDefaultWithOneLogLine) {
    FakeEnvironment env;
    env.set(GetParam().variable, GetParam().value);
    const AppConfig config(env.lookup());
    tarvex::test::LogCapture logs;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(config.apiBaseUrl(), AppConfig::defaultApiBaseUrl());
        EXPECT_EQ(config.authBaseUrl(), AppConfig::defaultAuthBaseUrl());
        EXPECT_EQ(config.webSocketUrl(), AppConfig::defaultWebSocketUrl());
    }
    const QStringList lines = logs.lines.filter(GetParam().variable);
    ASSERT_EQ(lines.size(), 1) << logs.lines.join('\n').toStdString();
    EXPECT_TRUE(lines.front().contains(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    Table, IgnoredOverride,
    ::testing::Values(IgnoredCase{"TARVEX_API_URL", "api.example.com"},
                      IgnoredCase{"TARVEX_API_URL", "localhost:8787"},
                      IgnoredCase{"TARVEX_AUTH_URL", "ftp://example.org/auth/"},
                      IgnoredCase{"TARVEX_AUTH_URL", "localhost:8787"},
                      IgnoredCase{"TARVEX_WS_URL", "ftp://example.org/files"}),
    [](const auto& p) { return std::string(p.param.variable) + "_" + std::to_string(p.index); });
