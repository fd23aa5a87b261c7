#include "app/services/app_config.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

using namespace tarvex;

using tarvex::test::ScopedEnv;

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
    ScopedEnv env("TARVEX_WS_URL", " localhost:8787 ");
    EXPECT_EQ(AppConfig::webSocketUrl(), "wss://localhost:8787/ws");
}

TEST(AppConfig, BlankOrUnusableOverridesGiveTheDefaults) {
    ScopedEnv ws("TARVEX_WS_URL", "   ");
    ScopedEnv api("TARVEX_API_URL", "   ");
    ScopedEnv auth("TARVEX_AUTH_URL", "::not a url::");
    EXPECT_EQ(AppConfig::webSocketUrl(), TARVEX_TEST_DEFAULT_WS_URL);
    EXPECT_EQ(AppConfig::apiBaseUrl().toString(), TARVEX_TEST_DEFAULT_API_URL);
    EXPECT_EQ(AppConfig::authBaseUrl(), AppConfig::defaultAuthBaseUrl());
}

TEST(AppConfig, OverridesAreReadOnEveryCall) {
    ScopedEnv api("TARVEX_API_URL", "http://127.0.0.1:8787/ignored/path");
    EXPECT_EQ(AppConfig::apiBaseUrl().toString(), "http://127.0.0.1:8787/ignored/path");
    qputenv("TARVEX_API_URL", "http://127.0.0.1:9999");
    EXPECT_EQ(AppConfig::apiBaseUrl().port(), 9999);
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
