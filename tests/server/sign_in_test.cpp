#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/server_link/auth_service.h"
#include "app/server_link/auth_token_store.h"
#include "server/auth/account_store.h"
#include "server/auth/device_cookies.h"
#include "server/auth/login_rate_limiter.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/http/sign_in_form_tokens.h"
#include "server/http/sign_in_pages.h"
#include "tests/server/raw_http.h"
#include "tests/support/await.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/scoped_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

using namespace tarvex;
using namespace tarvex::server;
using tarvex::test::runUntil;

namespace {

struct Response {
    int status = 0;
    QByteArray body;
    QUrl location;
};

// The value of an HTML attribute as a browser reads it.
QString htmlUnescaped(QString text) {
    text.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">");
    return text.replace("&amp;", "&");
}

// The hidden fields of the page's form that posts to `action`, as a browser would send them.
QUrlQuery hiddenFields(const QByteArray& page, const QString& action) {
    QUrlQuery fields;
    const QString html = QString::fromUtf8(page);
    const qsizetype start = html.indexOf(QStringLiteral("action=\"%1\"").arg(action));
    if (start < 0) return fields;
    const QString form = html.mid(start, html.indexOf("</form>", start) - start);
    static const QRegularExpression kHidden(
        R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
    for (auto it = kHidden.globalMatch(form); it.hasNext();) {
        const auto match = it.next();
        fields.addQueryItem(
            match.captured(1),
            QString::fromLatin1(QUrl::toPercentEncoding(htmlUnescaped(match.captured(2)))));
    }
    return fields;
}

// Plays the browser: plain GET and form POST, redirects not followed automatically, cookies
// kept.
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
    Response post(const QUrl& url, const QUrlQuery& form, const QByteArray& origin = QByteArray()) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        if (!origin.isEmpty()) request.setRawHeader("Origin", origin);
        return finish(http.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    }
    // Fills in the sign-in form of `page` and submits it, as a person in the browser would.
    Response signIn(const QUrl& action, const Response& page, const QString& name,
                    const QString& password) {
        QUrlQuery form = hiddenFields(page.body, action.path());
        form.addQueryItem("name", name);
        form.addQueryItem("password", password);
        return post(action, form);
    }
};

QString redirectParameter(const QString& redirect) {
    return QString::fromLatin1(QUrl::toPercentEncoding(redirect));
}

struct SignInFixture : ::testing::Test {
    SignInFixture() {
        EXPECT_TRUE(accounts.createAccount("ana", "correct horse battery"));
        port = server.listen(QHostAddress::LocalHost, 0);
        EXPECT_NE(port, 0);
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    QUrlQuery form(const QString& name, const QString& password, const QString& target) {
        QUrlQuery f;
        f.addQueryItem("name", name);
        f.addQueryItem("password", password);
        f.addQueryItem("redirect_uri", redirectParameter(target));
        return f;
    }
    // The sign-in page for a redirect, as the app opens it.
    Response page(const QString& target, const QString& state = QString()) {
        QString address = "/auth/?redirect_uri=" + redirectParameter(target);
        if (!state.isNull()) address += "&state=" + QUrl::toPercentEncoding(state);
        return browser.get(url(address));
    }
    // Signs in through the page from another source address, over a connection of its own, with
    // the page's form cookie and, when given, a device cookie.
    tarvex::test::RawResponse signInFrom(const QHostAddress& from, const QString& password,
                                         const QString& name = "ana",
                                         const QByteArray& deviceCookie = {}) {
        QUrlQuery f = hiddenFields(loadedPage.body, "/auth/login");
        f.addQueryItem("name", name);
        f.addQueryItem("password", password);
        tarvex::test::RawClient client(port, from);
        EXPECT_TRUE(client.waitConnected());
        QByteArray cookies = cookie();
        if (!deviceCookie.isEmpty())
            cookies += "; " + QByteArray(DeviceCookies::kCookieName) + '=' + deviceCookie;
        client.send(tarvex::test::formPost("/auth/login", f.toString(QUrl::FullyEncoded).toUtf8(),
                                           "Cookie: " + cookies + "\r\n"));
        return client.waitResponse().value_or(tarvex::test::RawResponse{});
    }
    // The browser's form cookie (not its device cookie).
    QByteArray cookie() {
        for (const QNetworkCookie& c : browser.http.cookieJar()->cookiesForUrl(url("/auth/login")))
            if (c.name() == SignInFormTokens::kCookieName)
                return c.toRawForm(QNetworkCookie::NameAndValueOnly);
        return {};
    }
    // The browser's device cookie, if it has one.
    std::optional<QNetworkCookie> deviceCookie() {
        for (const QNetworkCookie& c : browser.http.cookieJar()->cookiesForUrl(url("/auth/login")))
            if (c.name() == DeviceCookies::kCookieName) return c;
        return std::nullopt;
    }
    // Fails the account's limit from other addresses, as an attacker would.
    void lockOutAna() {
        loadedPage = page(callback);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(signInFrom(QHostAddress(QStringLiteral("127.0.0.%1").arg(40 + i)),
                                 "wrong password!")
                          .status,
                      401);
        ASSERT_EQ(signInFrom(QHostAddress("127.0.0.50"), "correct horse battery").status, 429)
            << "locked for unknown browsers";
    }

    QTemporaryDir dir;
    AccountStore accounts{dir.filePath("accounts.sqlite")};
    TokenSigner signer{QByteArray(32, 's')};
    LoginRateLimiter limiter{3};
    AssistantServer server{[this](const QString& t) { return signer.verify(t); }, SessionServices{},
                           SignInServices{&accounts, &signer, &limiter, false}};
    quint16 port = 0;
    Browser browser;
    const QString callback = "http://127.0.0.1:5999/auth/callback";
    Response loadedPage;  // the page signInFrom() submits
};

}  // namespace

TEST_F(SignInFixture, TheRealClientSignsInThroughThePageAndTheServerAcceptsItsToken) {
    tarvex::test::FakeEnvironment env;
    env.set("TARVEX_AUTH_URL", url("/auth/").toString());
    auto secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens(secrets);
    tarvex::test::await(tokens.init());
    tarvex::test::FakeUrlOpener opener;
    Response opened, redirected, confirmation;
    opener.browser = [&](const QUrl& signInUrl) {
        opened = browser.get(signInUrl);
        redirected = browser.signIn(url("/auth/login"), opened, "ana", "correct horse battery");
        if (redirected.location.isValid()) confirmation = browser.get(redirected.location);
    };
    AuthService auth(tokens, opener, AppConfig(env.lookup()));
    tarvex::test::await(auth.signIn());

    EXPECT_EQ(opened.status, 200);
    EXPECT_TRUE(opened.body.contains("<form method=\"post\" action=\"/auth/login\">"));
    EXPECT_FALSE(opened.body.contains("/auth/signup")) << "no sign-up without --allow-signup";
    EXPECT_FALSE(opened.body.contains("<script")) << "a plain page";
    EXPECT_EQ(redirected.status, 302);
    EXPECT_EQ(redirected.location.host(), "127.0.0.1");
    EXPECT_EQ(redirected.location.path(), "/auth/callback");
    EXPECT_TRUE(QString::fromUtf8(confirmation.body).contains("Готово"));
    ASSERT_TRUE(tokens.isSignedIn());
    EXPECT_EQ(signer.verify(tokens.currentToken()), QString("ana"));
}

struct StateCase {
    const char* name;
    QString state;  // null: the app sent none
};

class SignInState : public SignInFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SignInState, TheRedirectCarriesTheAppsStateBackExactly) {
    const QString state = GetParam().state;
    const Response opened = page(callback, state);
    ASSERT_EQ(opened.status, 200);
    if (!state.isNull()) {
        EXPECT_TRUE(opened.body.contains(state.toHtmlEscaped().toUtf8()))
            << "the page holds the state HTML-escaped";
    }
    const Response signedIn =
        browser.signIn(url("/auth/login"), opened, "ana", "correct horse battery");
    ASSERT_EQ(signedIn.status, 302) << signedIn.body.toStdString();
    const QUrlQuery query(signedIn.location);
    EXPECT_TRUE(query.hasQueryItem("token"));
    EXPECT_EQ(query.hasQueryItem("state"), !state.isNull());
    EXPECT_EQ(query.queryItemValue("state", QUrl::FullyDecoded),
              state.isNull() ? QString() : state);
    EXPECT_EQ(signer.verify(query.queryItemValue("token", QUrl::FullyDecoded)), QString("ana"));
}

INSTANTIATE_TEST_SUITE_P(
    States, SignInState,
    ::testing::Values(StateCase{"random", "Qx3-_Yv0a9LmNoPqRsTuVw"},
                      StateCase{"needsEscaping",
                                QString::fromUtf8("a&b=c d+e%2F/?#\"<tag>'é&token=x")},
                      StateCase{"absent", QString()}),
    [](const auto& p) { return std::string(p.param.name); });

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
    const Response refused = page(foreign);
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.body.contains("cannot be used"));
    // Even with a good form and cookie from a page for a loopback address.
    QUrlQuery f = hiddenFields(page(callback).body, "/auth/login");
    f.removeAllQueryItems("redirect_uri");
    f.addQueryItem("redirect_uri", redirectParameter(foreign));
    f.addQueryItem("name", "ana");
    f.addQueryItem("password", "correct horse battery");
    const Response login = browser.post(url("/auth/login"), f);
    EXPECT_EQ(login.status, 400);
    EXPECT_TRUE(login.location.isEmpty());
    EXPECT_FALSE(login.body.contains("eyJ")) << "no token in the page either";
}

struct CrossSiteCase {
    const char* name;
    bool withCookie;    // the browser's cookie from the page goes along
    bool withField;     // the page's form token goes along
    QByteArray origin;  // sent as Origin when not empty; "own" stands for this server
    int status;
};

class SignInCrossSite : public SignInFixture,
                        public ::testing::WithParamInterface<CrossSiteCase> {};

// Another site's page can make the browser post a form, but it cannot read this server's page
// (the form token) nor set its cookie, and the browser names it in Origin.
TEST_P(SignInCrossSite, OnlyAFormFromThisServersPageSignsIn) {
    const CrossSiteCase& c = GetParam();
    const Response opened = page(callback);
    QUrlQuery f = hiddenFields(opened.body, "/auth/login");
    if (!c.withField) f.removeAllQueryItems("form_token");
    f.addQueryItem("name", "ana");
    f.addQueryItem("password", "correct horse battery");
    if (!c.withCookie) browser.http.setCookieJar(new QNetworkCookieJar);
    const QByteArray origin =
        c.origin == "own" ? QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8() : c.origin;
    const Response r = browser.post(url("/auth/login"), f, origin);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    EXPECT_EQ(r.location.isEmpty(), c.status != 302);
    if (c.status != 302) {
        EXPECT_FALSE(r.body.contains("eyJ"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SignInCrossSite,
    ::testing::Values(CrossSiteCase{"ownPage", true, true, "", 302},
                      CrossSiteCase{"ownPageWithOwnOrigin", true, true, "own", 302},
                      CrossSiteCase{"foreignForm", false, false, "", 403},
                      CrossSiteCase{"tokenFetchedElsewhere", false, true, "", 403},
                      CrossSiteCase{"cookieWithoutToken", true, false, "", 403},
                      CrossSiteCase{"foreignOrigin", true, true, "http://evil.example", 403},
                      CrossSiteCase{"otherPortOrigin", true, true, "http://127.0.0.1:1", 403},
                      CrossSiteCase{"opaqueOrigin", true, true, "null", 403}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SignInFixture, WrongPasswordsAreRefusedThenRateLimited) {
    const Response opened = page(callback);
    for (int i = 0; i < 3; ++i) {
        const Response r = browser.signIn(url("/auth/login"), opened, "ana", "wrong password!");
        EXPECT_EQ(r.status, 401) << i;
        EXPECT_TRUE(r.body.contains("Wrong account name or password."));
        EXPECT_TRUE(r.location.isEmpty());
    }
    const Response locked =
        browser.signIn(url("/auth/login"), opened, "ana", "correct horse battery");
    EXPECT_EQ(locked.status, 429) << "even the right password waits out the lockout";
    EXPECT_TRUE(locked.location.isEmpty());
}

// Each guess comes from another address in 127.0.0.0/8: the account still locks.
TEST_F(SignInFixture, FailuresCountPerAccountWhateverTheSourceAddress) {
    loadedPage = page(callback);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            signInFrom(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i)), "wrong password!")
                .status,
            401)
            << i;
    EXPECT_EQ(signInFrom(QHostAddress("127.0.0.20"), "correct horse battery").status, 429);
}

// A browser that signed in before keeps signing in while guesses from elsewhere hold the account
// locked for everyone else.
TEST_F(SignInFixture, ABrowserThatSignedInBeforeGetsThroughTheAccountLockout) {
    const Response first =
        browser.signIn(url("/auth/login"), page(callback), "ana", "correct horse battery");
    ASSERT_EQ(first.status, 302);
    const std::optional<QNetworkCookie> device = deviceCookie();
    ASSERT_TRUE(device) << "a successful sign-in leaves a device cookie";
    EXPECT_TRUE(device->isHttpOnly());
    EXPECT_EQ(device->path(), "/auth");
    EXPECT_GT(device->expirationDate(), QDateTime::currentDateTimeUtc().addDays(179));

    lockOutAna();
    const Response again =
        browser.signIn(url("/auth/login"), page(callback), "ana", "correct horse battery");
    ASSERT_EQ(again.status, 302) << again.body.toStdString();
    EXPECT_EQ(signer.verify(QUrlQuery(again.location).queryItemValue("token", QUrl::FullyDecoded)),
              QString("ana"));
    // The account stays locked for unknown browsers.
    loadedPage = page(callback);
    EXPECT_EQ(signInFrom(QHostAddress("127.0.0.51"), "correct horse battery").status, 429);
}

// Failures of a known browser lock out that browser's cookie, not the account for others.
TEST_F(SignInFixture, AKnownBrowsersOwnFailuresLockOnlyItsCookie) {
    ASSERT_EQ(
        browser.signIn(url("/auth/login"), page(callback), "ana", "correct horse battery").status,
        302);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            browser.signIn(url("/auth/login"), page(callback), "ana", "wrong password!").status,
            401)
            << i;
    EXPECT_EQ(
        browser.signIn(url("/auth/login"), page(callback), "ana", "correct horse battery").status,
        429)
        << "its cookie is locked out";
    loadedPage = page(callback);
    EXPECT_EQ(signInFrom(QHostAddress("127.0.0.60"), "correct horse battery").status, 302)
        << "other browsers were not locked out by it";
}

struct DeviceCookieCase {
    const char* name;
    std::function<QByteArray(const TokenSigner&)> cookie;
    int status;  // of a correct sign-in to "ana" while the account is locked for unknown browsers
};

void PrintTo(const DeviceCookieCase& c, std::ostream* os) {
    *os << c.name;
}

class SignInDeviceCookie : public SignInFixture,
                           public ::testing::WithParamInterface<DeviceCookieCase> {};

TEST_P(SignInDeviceCookie, OnlyAValidCookieForTheAccountPassesTheLockout) {
    lockOutAna();
    const auto r = signInFrom(QHostAddress("127.0.0.70"), "correct horse battery", "ana",
                              GetParam().cookie(signer));
    EXPECT_EQ(r.status, GetParam().status) << r.body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cookies, SignInDeviceCookie,
    ::testing::Values(
        DeviceCookieCase{
            "valid", [](const TokenSigner& s) { return DeviceCookies::forSigner(s).issue("ana"); },
            302},
        DeviceCookieCase{"forged",
                         [](const TokenSigner& s) {
                             QByteArray v = DeviceCookies::forSigner(s).issue("ana");
                             const qsizetype at = v.size() - 3;
                             v[at] = v[at] == 'A' ? 'B' : 'A';
                             return v;
                         },
                         429},
        DeviceCookieCase{"expired",
                         [](const TokenSigner& s) {
                             const qint64 then =
                                 QDateTime::currentSecsSinceEpoch() - 181LL * 24 * 3600;
                             return DeviceCookies::forSigner(s, DeviceCookies::kDefaultLifetime,
                                                             [then] { return then; })
                                 .issue("ana");
                         },
                         429},
        DeviceCookieCase{
            "otherAccount",
            [](const TokenSigner& s) { return DeviceCookies::forSigner(s).issue("bob"); }, 429},
        DeviceCookieCase{
            "otherServer",
            [](const TokenSigner&) {
                return DeviceCookies::forSigner(TokenSigner(QByteArray(32, 't'))).issue("ana");
            },
            429},
        DeviceCookieCase{
            "signingKeyItself",
            [](const TokenSigner&) { return DeviceCookies(QByteArray(32, 's')).issue("ana"); },
            429}),
    [](const auto& p) { return std::string(p.param.name); });

// Sixteen addresses fill the queue of unknown browsers with slow checks; a browser that signed
// in before is still taken, and checked ahead of them.
TEST_F(SignInFixture, AKnownBrowserIsCheckedAheadOfAFullQueue) {
    ASSERT_EQ(
        browser.signIn(url("/auth/login"), page(callback), "ana", "correct horse battery").status,
        302);
    loadedPage = page(callback);
    QUrlQuery f = hiddenFields(loadedPage.body, "/auth/login");
    f.addQueryItem("password", "wrong password!");
    constexpr int kAddresses =
        SignInEndpoint::kMaxChecksInFlight / SignInEndpoint::kMaxChecksPerAddress;
    std::vector<std::unique_ptr<tarvex::test::RawClient>> flood;
    for (int i = 0; i < SignInEndpoint::kMaxChecksInFlight; ++i) {
        flood.push_back(std::make_unique<tarvex::test::RawClient>(
            port, QHostAddress(QStringLiteral("127.0.6.%1").arg(1 + i % kAddresses))));
        ASSERT_TRUE(flood.back()->waitConnected());
    }
    for (int i = 0; i < SignInEndpoint::kMaxChecksInFlight; ++i) {
        QUrlQuery guess = f;
        guess.addQueryItem("name", QStringLiteral("nobody%1").arg(i));
        flood[i]->send(tarvex::test::formPost("/auth/login",
                                              guess.toString(QUrl::FullyEncoded).toUtf8(),
                                              "Cookie: " + cookie() + "\r\n"));
    }
    ASSERT_TRUE(runUntil([&] {
        return server.signIn().checksInFlight() >= SignInEndpoint::kMaxChecksInFlight - 2;
    }));
    const Response known =
        browser.signIn(url("/auth/login"), page(callback), "ana", "correct horse battery");
    const auto answered = std::count_if(flood.begin(), flood.end(),
                                        [](const auto& c) { return c->complete().has_value(); });
    EXPECT_EQ(known.status, 302) << known.body.toStdString();
    EXPECT_LT(answered, SignInEndpoint::kMaxChecksInFlight / 2)
        << "most of the flood was still waiting when the known browser was answered";
    for (auto& c : flood)
        EXPECT_EQ(c->waitResponse().value_or(tarvex::test::RawResponse{}).status, 401);
}

// Guesses sent at once are counted when they start, not when their hash is done.
TEST_F(SignInFixture, ParallelGuessesAreReservedBeforeTheyAreHashed) {
    loadedPage = page(callback);
    QUrlQuery f = hiddenFields(loadedPage.body, "/auth/login");
    f.addQueryItem("name", "ana");
    f.addQueryItem("password", "wrong password!");
    const QByteArray request = tarvex::test::formPost(
        "/auth/login", f.toString(QUrl::FullyEncoded).toUtf8(), "Cookie: " + cookie() + "\r\n");
    std::vector<std::unique_ptr<tarvex::test::RawClient>> guesses;
    for (int i = 0; i < 30; ++i) {
        guesses.push_back(std::make_unique<tarvex::test::RawClient>(
            port, QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1))));
        ASSERT_TRUE(guesses.back()->waitConnected());
        guesses.back()->send(request);
    }
    std::map<int, int> statuses;
    for (auto& guess : guesses)
        ++statuses[guess->waitResponse().value_or(tarvex::test::RawResponse{}).status];
    EXPECT_EQ(accounts.hashChecks(), 3u) << "only as many as the limit allows";
    EXPECT_EQ(statuses[401], 3);
    EXPECT_EQ(statuses[429], 27);
}

// 200 guesses at unknown names from one address, sent at once, followed by someone else signing
// in: the flood holds few hashes, the rest is refused without one, and the real sign-in goes
// through.
TEST_F(SignInFixture, AFloodOfBadSignInsNeitherQueuesHashesNorKeepsOthersOut) {
    loadedPage = page(callback);
    QUrlQuery f = hiddenFields(loadedPage.body, "/auth/login");
    f.addQueryItem("password", "wrong password!");
    std::vector<std::unique_ptr<tarvex::test::RawClient>> flood;
    for (int i = 0; i < 200; ++i) {
        flood.push_back(std::make_unique<tarvex::test::RawClient>(port));
        ASSERT_TRUE(flood.back()->waitConnected());
    }
    // All connected first, then sent in one go, so that they arrive before a hash can end.
    for (int i = 0; i < 200; ++i) {
        QUrlQuery guess = f;
        guess.addQueryItem("name", QStringLiteral("nobody%1").arg(i));
        flood[i]->send(tarvex::test::formPost("/auth/login",
                                              guess.toString(QUrl::FullyEncoded).toUtf8(),
                                              "Cookie: " + cookie() + "\r\n"));
    }
    int refusedAtOnce = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            refusedAtOnce = int(std::count_if(flood.begin(), flood.end(), [](const auto& c) {
                const auto r = c->complete();
                return r && r->status == 429;
            }));
            return refusedAtOnce >= 190;
        },
        std::chrono::seconds(30)))
        << refusedAtOnce;
    QElapsedTimer clock;
    clock.start();
    const auto real = signInFrom(QHostAddress("127.0.0.99"), "correct horse battery");
    std::printf("a real sign-in during the flood took %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(real.status, 302);
    for (auto& c : flood) c->waitResponse();
    // The flood's address holds two checks at a time, and all 200 arrive before either ends.
    EXPECT_LE(accounts.hashChecks(), 1u + SignInEndpoint::kMaxChecksPerAddress);
}

// From many addresses at once the queue stays bounded: the excess is refused without a hash.
TEST_F(SignInFixture, TheHashQueueIsBoundedWhateverTheAddresses) {
    loadedPage = page(callback);
    QUrlQuery f = hiddenFields(loadedPage.body, "/auth/login");
    f.addQueryItem("password", "wrong password!");
    std::vector<std::unique_ptr<tarvex::test::RawClient>> flood;
    for (int i = 0; i < 60; ++i) {
        flood.push_back(std::make_unique<tarvex::test::RawClient>(
            port, QHostAddress(QStringLiteral("127.0.2.%1").arg(i + 1))));
        ASSERT_TRUE(flood.back()->waitConnected());
    }
    // Sent in one go, so that they all arrive while the queue is full.
    for (int i = 0; i < 60; ++i) {
        QUrlQuery guess = f;
        guess.addQueryItem("name", QStringLiteral("nobody%1").arg(i));
        flood[i]->send(tarvex::test::formPost("/auth/login",
                                              guess.toString(QUrl::FullyEncoded).toUtf8(),
                                              "Cookie: " + cookie() + "\r\n"));
    }
    std::map<int, int> statuses;
    for (auto& c : flood)
        ++statuses[c->waitResponse().value_or(tarvex::test::RawResponse{}).status];
    EXPECT_EQ(statuses[401] + statuses[429], 60);
    EXPECT_GE(statuses[429], 60 - SignInEndpoint::kMaxChecksInFlight);
    EXPECT_LE(accounts.hashChecks(), std::size_t(60 - statuses[429]));
}

TEST_F(SignInFixture, SignUpIsOffUnlessAllowed) {
    const Response r =
        browser.post(url("/auth/signup"), form("newbie", "long enough pw", callback));
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(accounts.exists("newbie"));
}

namespace {

// A server with sign-up on, and a browser that has loaded its page.
struct SignInShutdownRig {
    SignInShutdownRig() {
        server = std::make_unique<AssistantServer>(
            [this](const QString& t) { return signer.verify(t); }, SessionServices{},
            SignInServices{&accounts, &signer, &limiter, true});
        port = server->listen(QHostAddress::LocalHost, 0);
        page = browser.get(QUrl(QStringLiteral("http://127.0.0.1:%1/auth/?redirect_uri=%2")
                                    .arg(port)
                                    .arg(redirectParameter("http://127.0.0.1:5999/cb"))));
    }
    QNetworkReply* post(const QString& action, const QString& name) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(action)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QUrlQuery form = hiddenFields(page.body, action);
        form.addQueryItem("name", name);
        form.addQueryItem("password", "long enough pw");
        return browser.http.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    }
    QTemporaryDir dir;
    AccountStore accounts{dir.filePath("accounts.sqlite")};
    TokenSigner signer{QByteArray(32, 's')};
    LoginRateLimiter limiter{5};
    std::unique_ptr<AssistantServer> server;
    quint16 port = 0;
    Browser browser;
    Response page;
};

}  // namespace

TEST(SignInShutdown, ServerGoesOnlyAfterThePasswordCheckItStarted) {
    SignInShutdownRig rig;
    ASSERT_EQ(rig.page.status, 200);
    QNetworkReply* reply = rig.post("/auth/signup", "newbie");
    // Hashing the password takes a good part of a second, so the check is still running once
    // it has started. The server must wait for it: the account store goes right after the
    // server at shutdown.
    ASSERT_TRUE(runUntil([&] { return rig.server->signIn().checksInFlight() == 1; }));
    runUntil([&] { return rig.accounts.exists("newbie"); }, std::chrono::milliseconds(50));
    rig.server.reset();
    EXPECT_TRUE(rig.accounts.exists("newbie"));

    // The answer of a check that outlived its server is dropped; the browser just loses the
    // connection.
    ASSERT_TRUE(runUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
}

// Stopping must not wait for every queued check (a SIGTERM behind a hundred of them took
// seconds): only the ones running are finished.
TEST(SignInShutdown, QueuedChecksAreDroppedAtShutdown) {
    SignInShutdownRig rig;
    // Other addresses fill the queue; connected first, so that every check arrives before the
    // first hash is done.
    const QUrlQuery hidden = hiddenFields(rig.page.body, "/auth/login");
    const auto cookies = rig.browser.http.cookieJar()->cookiesForUrl(
        QUrl(QStringLiteral("http://127.0.0.1:%1/auth/login").arg(rig.port)));
    ASSERT_FALSE(cookies.isEmpty());
    std::vector<std::unique_ptr<tarvex::test::RawClient>> others;
    const int otherCount =
        SignInEndpoint::kMaxChecksInFlight - SignInEndpoint::kMaxChecksPerAddress;
    for (int i = 0; i < otherCount; ++i) {
        others.push_back(std::make_unique<tarvex::test::RawClient>(
            rig.port, QHostAddress(QStringLiteral("127.0.3.%1").arg(i + 1))));
        ASSERT_TRUE(others.back()->waitConnected());
    }
    std::vector<QNetworkReply*> replies;
    // One browser, so one address: sign-ins at distinct names stay within its share.
    for (int i = 0; i < SignInEndpoint::kMaxChecksPerAddress; ++i)
        replies.push_back(rig.post("/auth/login", QStringLiteral("nobody%1").arg(i)));
    for (int i = 0; i < otherCount; ++i) {
        QUrlQuery form = hidden;
        form.addQueryItem("name", QStringLiteral("other%1").arg(i));
        form.addQueryItem("password", "long enough pw");
        others[i]->send(tarvex::test::formPost(
            "/auth/login", form.toString(QUrl::FullyEncoded).toUtf8(),
            "Cookie: " + cookies.first().toRawForm(QNetworkCookie::NameAndValueOnly) + "\r\n"));
    }
    // Most of them queued (on a loaded machine a hash or two may end before the last arrive).
    ASSERT_TRUE(runUntil([&] {
        return rig.server->signIn().checksInFlight() >= SignInEndpoint::kMaxChecksInFlight / 2 &&
               rig.accounts.hashChecks() > 0;
    }));
    // Counted as each hash starts: what runs on after this is only what the threads already hold.
    const std::size_t started = rig.accounts.hashChecks();
    rig.server.reset();
    EXPECT_LE(rig.accounts.hashChecks() - started, std::size_t(SignInEndpoint::kCheckThreads))
        << "only the checks already running were finished";
    for (QNetworkReply* reply : replies) reply->deleteLater();
}

TEST(SignInFormTokens, AFieldCountsOnlyWithItsCookieAndUntilItExpires) {
    qint64 now = 1'000'000;
    const SignInFormTokens tokens(std::chrono::seconds(600), [&] { return now; });
    const QByteArray cookie = tokens.newCookieValue();
    const QString field = tokens.fieldFor(cookie);
    EXPECT_TRUE(tokens.accepts(cookie, field));
    EXPECT_FALSE(tokens.accepts(tokens.newCookieValue(), field)) << "another browser's cookie";
    EXPECT_FALSE(tokens.accepts(cookie, QString()));
    // One character of the signature changed (not the last, whose low bits may be padding).
    QString altered = field;
    const qsizetype at = altered.size() - 2;
    altered[at] = altered[at] == u'A' ? u'B' : u'A';
    EXPECT_FALSE(tokens.accepts(cookie, altered));
    // A later expiry with the same signature.
    EXPECT_FALSE(
        tokens.accepts(cookie, QString::number(now + 99999) + field.mid(field.indexOf('.'))));
    EXPECT_FALSE(
        SignInFormTokens(std::chrono::seconds(600), [&] { return now; }).accepts(cookie, field))
        << "another server process's key";
    now += 599;
    EXPECT_TRUE(tokens.accepts(cookie, field));
    now += 1;
    EXPECT_FALSE(tokens.accepts(cookie, field));

    EXPECT_EQ(SignInFormTokens::cookieFrom("a=1; tarvex_signin=xyz; b=2"), QByteArray("xyz"));
    EXPECT_EQ(SignInFormTokens::cookieFrom("tarvex_signin_other=1"), std::nullopt);
    EXPECT_THAT(
        tokens.setCookieHeader(cookie).toStdString(),
        ::testing::AllOf(::testing::HasSubstr("HttpOnly"), ::testing::HasSubstr("SameSite=Strict"),
                         ::testing::HasSubstr("Path=/auth")));
}
