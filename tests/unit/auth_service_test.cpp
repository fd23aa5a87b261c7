#include "app/server_link/auth_service.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/server_link/auth_token_store.h"
#include "tests/support/await.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

using namespace tarvex;
using namespace tarvex::test;
using namespace std::chrono_literals;

namespace {

struct AuthFixture : ::testing::Test {
    AuthFixture() { await(tokens.init()); }
    static AppConfig endpoints() {
        FakeEnvironment env;
        env.set("TARVEX_AUTH_URL", "https://auth.example.org/auth/?lang=ru&redirect_uri=stale");
        return AppConfig(env.lookup());
    }

    // Starts a sign-in and returns the redirect address it handed to the browser.
    QUrl begin() {
        running = auth.signIn().then([this] { finished = true; });
        EXPECT_TRUE(runUntil([&] { return !opener.opened.isEmpty(); }));
        const QUrl page = opener.opened.value(0);
        state = QUrlQuery(page).queryItemValue("state", QUrl::FullyDecoded);
        return QUrl(QUrlQuery(page).queryItemValue("redirect_uri", QUrl::FullyDecoded));
    }
    // The redirect as the sign-in page sends it: this flow's state and then `query`.
    QUrl callback(QUrl redirect, const QString& query) const {
        redirect.setQuery("state=" + QUrl::toPercentEncoding(state) +
                          (query.isEmpty() ? QString() : "&" + query));
        return redirect;
    }
    // What a browser shows after following the redirect.
    QString visit(const QUrl& url) {
        QNetworkReply* reply = http.get(QNetworkRequest(url));
        runUntil([&] { return reply->isFinished(); });
        const QString page = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        return page;
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens{secrets};
    FakeUrlOpener opener;
    AuthService auth{tokens, opener, endpoints(), 2000ms};
    QNetworkAccessManager http;
    QCoro::Task<> running;
    bool finished = false;
    QString state;
};

}  // namespace

TEST_F(AuthFixture, OpensTheSignInPageWithItsParametersAndALoopbackRedirect) {
    const QUrl redirect = begin();
    const QUrl page = opener.opened.at(0);
    EXPECT_EQ(page.host(), "auth.example.org");
    EXPECT_EQ(page.path(), "/auth/");
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItemValue("lang"), "ru");
    EXPECT_EQ(query.allQueryItemValues("redirect_uri").size(), 1) << "replaced, not added";
    EXPECT_EQ(redirect.scheme(), "http");
    EXPECT_EQ(redirect.host(), "127.0.0.1");
    EXPECT_GT(redirect.port(), 0);
    EXPECT_EQ(redirect.path(), "/auth/callback");
    EXPECT_EQ(QByteArray::fromBase64(state.toLatin1(), QByteArray::Base64UrlEncoding).size(), 16)
        << "128 random bits";
    visit(callback(redirect, "token=x.y.z"));
    ASSERT_TRUE(runUntil([&] { return finished; }));
}

TEST_F(AuthFixture, ATokenIsStoredTrimmedAndTheBrowserSeesDone) {
    const QUrl redirect = begin();
    const QString page = visit(callback(redirect, "token=%20%20head.body.sig%20"));
    EXPECT_TRUE(page.contains("<title>Готово</title>")) << page.toStdString();
    EXPECT_TRUE(page.contains("Вход выполнен. Можно закрыть это окно и вернуться в приложение."));
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "head.body.sig");
    EXPECT_TRUE(auth.isSignedIn());
}

TEST_F(AuthFixture, ARedirectWithoutATokenShowsSignInAndKeepsWaiting) {
    QUrl redirect = begin();
    for (const char* query : {"", "token=", "token=%20", "code=1"}) {
        const QString page = visit(callback(redirect, QString::fromLatin1(query)));
        EXPECT_TRUE(page.contains("<title>Вход</title>")) << query;
        EXPECT_TRUE(page.contains(
            "<p style=\"margin:0\">Можно закрыть это окно и вернуться в приложение.</p>"));
    }
    EXPECT_FALSE(finished);
    EXPECT_FALSE(secrets->values.contains(AuthTokenStore::kTokenKey));
    visit(callback(redirect, "token=a.b.c"));
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "a.b.c");
}

// Another local process or a web page that finds the port cannot sign the user in.
TEST_F(AuthFixture, RequestsWithoutThisFlowsStateAreRefusedAndTheFlowWaits) {
    const QUrl redirect = begin();
    QUrl noState = redirect;
    noState.setQuery("token=evil.token.value");
    QUrl wrongState = redirect;
    wrongState.setQuery("state=guess&token=evil.token.value");
    QUrl wrongPath = callback(redirect, "token=evil.token.value");
    wrongPath.setPath("/elsewhere");
    for (const QUrl& url : {noState, wrongState, wrongPath}) {
        QNetworkReply* reply = http.get(QNetworkRequest(url));
        ASSERT_TRUE(runUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400)
            << url.toString().toStdString();
        reply->deleteLater();
    }
    QNetworkReply* post =
        http.post(QNetworkRequest(callback(redirect, "token=evil.token.value")), QByteArray());
    ASSERT_TRUE(runUntil([&] { return post->isFinished(); }));
    EXPECT_EQ(post->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    post->deleteLater();
    EXPECT_FALSE(finished);
    EXPECT_FALSE(secrets->values.contains(AuthTokenStore::kTokenKey));

    visit(callback(redirect, "token=good.token.value"));
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "good.token.value");
}

TEST_F(AuthFixture, AfterTheTimeOutNothingIsStoredAndThePortIsClosed) {
    AuthService quick(tokens, opener, endpoints(), 50ms);
    bool done = false;
    auto task = quick.signIn().then([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    const QUrl redirect(
        QUrlQuery(opener.opened.at(0)).queryItemValue("redirect_uri", QUrl::FullyDecoded));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
    EXPECT_FALSE(probe.waitForConnected(2000)) << "the listener must be gone";
    EXPECT_FALSE(secrets->values.contains(AuthTokenStore::kTokenKey));
}

TEST_F(AuthFixture, SignOutClearsTheTokenAndAnnouncesIt) {
    await(tokens.saveToken("a.b.c"));
    drainEvents();
    int changes = 0;
    QObject::connect(&tokens, &AuthTokenStore::changes, [&] { ++changes; });
    await(auth.signOut());
    EXPECT_FALSE(auth.isSignedIn());
    EXPECT_TRUE(runUntil([&] { return changes == 1; }));
}
