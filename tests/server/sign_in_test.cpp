#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/server_link/auth_service.h"
#include "app/server_link/auth_token_store.h"
#include "server/auth/account_store.h"
#include "server/auth/login_rate_limiter.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/http/sign_in_pages.h"
#include "tests/support/await.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <chrono>
#include <memory>

using namespace tarvex;
using namespace tarvex::server;
using tarvex::test::runUntil;

namespace {

struct Response {
    int status = 0;
    QByteArray body;
    QUrl location;
};

// Plays the browser: plain GET and form POST, redirects not followed automatically.
struct Browser {
    QNetworkAccessManager http;
    Response finish(QNetworkReply* reply) {
        runUntil([&] { return reply->isFinished(); });
        Response r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   reply->readAll(), QUrl(QString::fromUtf8(reply->rawHeader("Location")))};
        reply->deleteLater();
        return r;
    }
    Response get(const QUrl& url) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        return finish(http.get(request));
    }
    Response post(const QUrl& url, const QUrlQuery& form) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return finish(http.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    }
};

struct SignInFixture : ::testing::Test {
    SignInFixture() {
        EXPECT_TRUE(accounts.createAccount("ana", "correct horse battery"));
        port = server.listen(QHostAddress::LocalHost, 0);
        EXPECT_NE(port, 0);
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    QUrlQuery form(const QString& name, const QString& password, const QString& redirect) {
        QUrlQuery f;
        f.addQueryItem("name", name);
        f.addQueryItem("password", password);
        f.addQueryItem("redirect_uri", QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
        return f;
    }

    QTemporaryDir dir;
    AccountStore accounts{dir.filePath("accounts.sqlite")};
    TokenSigner signer{QByteArray(32, 's')};
    LoginRateLimiter limiter{3};
    AssistantServer server{[this](const QString& t) { return signer.verify(t); }, SessionServices{},
                           SignInServices{&accounts, &signer, &limiter, false}};
    quint16 port = 0;
    Browser browser;
};

}  // namespace

TEST_F(SignInFixture, TheRealClientSignsInThroughThePageAndTheServerAcceptsItsToken) {
    tarvex::test::FakeEnvironment env;
    env.set("TARVEX_AUTH_URL", url("/auth/").toString());
    auto secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens(secrets);
    tarvex::test::await(tokens.init());
    tarvex::test::FakeUrlOpener opener;
    Response page, redirect, confirmation;
    opener.browser = [&](const QUrl& signInUrl) {
        page = browser.get(signInUrl);
        const QString redirectUri =
            QUrlQuery(signInUrl).queryItemValue("redirect_uri", QUrl::FullyDecoded);
        redirect =
            browser.post(url("/auth/login"), form("ana", "correct horse battery", redirectUri));
        if (redirect.location.isValid()) confirmation = browser.get(redirect.location);
    };
    AuthService auth(tokens, opener, AppConfig(env.lookup()));
    tarvex::test::await(auth.signIn());

    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<form method=\"post\" action=\"/auth/login\">"));
    EXPECT_FALSE(page.body.contains("/auth/signup")) << "no sign-up without --allow-signup";
    EXPECT_FALSE(page.body.contains("<script")) << "a plain page";
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.location.host(), "127.0.0.1");
    EXPECT_EQ(redirect.location.path(), "/auth/callback");
    EXPECT_TRUE(QString::fromUtf8(confirmation.body).contains("Готово"));
    ASSERT_TRUE(tokens.isSignedIn());
    EXPECT_EQ(signer.verify(tokens.currentToken()), QString("ana"));
}

struct RedirectCase {
    const char* name;
    const char* redirect;
    bool allowed;
};

class RedirectTarget : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectTarget, OnlyLoopbackWithAPortMayReceiveAToken) {
    EXPECT_EQ(isLoopbackRedirect(QUrl(GetParam().redirect)), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedirectTarget,
    ::testing::Values(RedirectCase{"loopback", "http://127.0.0.1:5123/auth/callback", true},
                      RedirectCase{"localhost", "http://localhost:5123/cb?x=1", true},
                      RedirectCase{"https", "https://127.0.0.1:5123/auth/callback", false},
                      RedirectCase{"noPort", "http://127.0.0.1/auth/callback", false},
                      RedirectCase{"foreignHost", "http://evil.example:5123/auth/callback", false},
                      RedirectCase{"lookalike", "http://127.0.0.1.evil.example:5123/", false},
                      RedirectCase{"userInfo", "http://127.0.0.1:80@evil.example:5123/", false},
                      RedirectCase{"otherLoopback", "http://127.0.0.2:5123/", false},
                      RedirectCase{"javascript", "javascript:alert(1)", false},
                      RedirectCase{"empty", "", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SignInFixture, AForeignRedirectNeverReceivesAToken) {
    const QString foreign = "http://evil.example:8080/steal";
    const Response page =
        browser.get(url("/auth/?redirect_uri=" + QUrl::toPercentEncoding(foreign)));
    EXPECT_EQ(page.status, 400);
    EXPECT_TRUE(page.body.contains("cannot be used"));
    const Response login =
        browser.post(url("/auth/login"), form("ana", "correct horse battery", foreign));
    EXPECT_EQ(login.status, 400);
    EXPECT_TRUE(login.location.isEmpty());
    EXPECT_FALSE(login.body.contains("eyJ")) << "no token in the page either";
}

TEST_F(SignInFixture, WrongPasswordsAreRefusedThenRateLimited) {
    const QString redirect = "http://127.0.0.1:5999/auth/callback";
    for (int i = 0; i < 3; ++i) {
        const Response r =
            browser.post(url("/auth/login"), form("ana", "wrong password!", redirect));
        EXPECT_EQ(r.status, 401) << i;
        EXPECT_TRUE(r.body.contains("Wrong account name or password."));
        EXPECT_TRUE(r.location.isEmpty());
    }
    const Response locked =
        browser.post(url("/auth/login"), form("ana", "correct horse battery", redirect));
    EXPECT_EQ(locked.status, 429) << "even the right password waits out the lockout";
    EXPECT_TRUE(locked.location.isEmpty());
}

TEST_F(SignInFixture, SignUpIsOffUnlessAllowed) {
    const QString redirect = "http://127.0.0.1:5999/auth/callback";
    const Response r =
        browser.post(url("/auth/signup"), form("newbie", "long enough pw", redirect));
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(accounts.exists("newbie"));
}

TEST(SignInShutdown, ServerGoesOnlyAfterThePasswordCheckItStarted) {
    QTemporaryDir dir;
    AccountStore accounts{dir.filePath("accounts.sqlite")};
    TokenSigner signer{QByteArray(32, 's')};
    // The limiter is asked right before the check is handed to a worker thread.
    bool checkStarted = false;
    LoginRateLimiter limiter{5, std::chrono::minutes{5}, std::chrono::minutes{5}, [&checkStarted] {
                                 checkStarted = true;
                                 return qint64(0);
                             }};
    auto server = std::make_unique<AssistantServer>(
        [&signer](const QString& t) { return signer.verify(t); }, SessionServices{},
        SignInServices{&accounts, &signer, &limiter, true});
    const quint16 port = server->listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);

    QNetworkAccessManager http;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/auth/signup").arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QUrlQuery form;
    form.addQueryItem("name", "newbie");
    form.addQueryItem("password", "long enough pw");
    form.addQueryItem("redirect_uri", "http%3A%2F%2F127.0.0.1%3A5999%2Fauth%2Fcallback");
    QNetworkReply* reply = http.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    ASSERT_TRUE(runUntil([&] { return checkStarted; }));

    // Hashing the password takes a good part of a second, so the check is still running here. The
    // server must wait for it: the account store goes right after the server at shutdown.
    server.reset();
    EXPECT_TRUE(accounts.exists("newbie"));

    // The answer of a check that outlived its server is dropped; the browser just loses the
    // connection.
    ASSERT_TRUE(runUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
}
