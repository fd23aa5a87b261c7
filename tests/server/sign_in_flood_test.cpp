// Eight addresses flood the sign-in with wrong passwords, each keeping as many guesses in flight
// as the server takes from one address, while two people sign in: one from a browser that signed
// in before, one from an unknown browser at another address. Loopback only; bounded by a time
// limit and a count of guesses.

#include "server/auth/account_store.h"
#include "server/auth/device_cookies.h"
#include "server/auth/login_rate_limiter.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/http/sign_in_form_tokens.h"
#include "tests/server/raw_http.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tarvex::server;
using tarvex::test::formPost;
using tarvex::test::RawClient;
using tarvex::test::RawResponse;
using tarvex::test::runUntil;

namespace {

const QByteArray kCallback = "http://127.0.0.1:5999/auth/callback";
constexpr int kAttackers = 8;
constexpr int kMaxGuesses = 3000;

// The sign-in page's hidden fields and its form cookie, as a browser sends them back.
struct Page {
    QUrlQuery fields;
    QByteArray cookie;  // "tarvex_signin=…"
};

Page loadPage(quint16 port, const QHostAddress& from) {
    RawClient client(port, from);
    EXPECT_TRUE(client.waitConnected());
    client.send("GET /auth/?redirect_uri=" + QUrl::toPercentEncoding(kCallback) +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const RawResponse reply = client.waitResponse().value_or(RawResponse{});
    EXPECT_EQ(reply.status, 200);
    Page page;
    static const QRegularExpression kHidden(
        R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
    const QString html = QString::fromUtf8(reply.body);
    const QString form = html.left(html.indexOf("</form>"));
    for (auto it = kHidden.globalMatch(form); it.hasNext();) {
        const auto m = it.next();
        QString value = m.captured(2);
        value.replace("&quot;", "\"")
            .replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&amp;", "&");
        page.fields.addQueryItem(m.captured(1),
                                 QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    const QByteArray setCookie = reply.header("Set-Cookie");
    page.cookie = setCookie.left(setCookie.indexOf(';'));
    return page;
}

QByteArray loginRequest(const Page& page, const QString& name, const QString& password,
                        const QByteArray& deviceCookie = {}) {
    QUrlQuery form = page.fields;
    form.addQueryItem("name", name);
    form.addQueryItem("password", password);
    QByteArray cookies = page.cookie;
    if (!deviceCookie.isEmpty())
        cookies += "; " + QByteArray(DeviceCookies::kCookieName) + '=' + deviceCookie;
    return formPost("/auth/login", form.toString(QUrl::FullyEncoded).toUtf8(),
                    "Cookie: " + cookies + "\r\n");
}

// A request on a connection of its own, sent as soon as it connects, answered without blocking
// anyone else.
std::unique_ptr<RawClient> sendFrom(quint16 port, const QHostAddress& from,
                                    const QByteArray& request) {
    auto client = std::make_unique<RawClient>(port, from);
    QTcpSocket* socket = &client->socket;
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [socket, request] { socket->write(request); });
    return client;
}

bool answered(const RawClient& client) {
    return client.complete().has_value() || client.closed();
}

// One attacking address: keeps two guesses in flight, each on a connection of its own, and sends
// the next as soon as one is answered. Every third guess is at the real account, the others at
// names that do not exist, which cost the server a hash all the same.
class Attacker {
public:
    Attacker(quint16 port, QHostAddress from, int* guessesLeft)
        : port_(port), from_(std::move(from)), page_(loadPage(port, from_)), left_(guessesLeft) {}

    void pump() {
        for (auto& slot : slots_) {
            if (slot && !answered(*slot)) continue;
            if (slot) {
                const int status = slot->complete().value_or(RawResponse{}).status;
                ++(status == 401 ? wrong : status == 429 ? refused : other);
                slot.reset();
            }
            if (*left_ <= 0) continue;
            --*left_;
            const QString name =
                sent % 3 == 0 ? QStringLiteral("ana") : QStringLiteral("user%1").arg(sent);
            slot = sendFrom(port_, from_, loginRequest(page_, name, "wrong password!"));
            ++sent;
        }
    }

    int sent = 0, wrong = 0, refused = 0, other = 0;

private:
    quint16 port_;
    QHostAddress from_;
    Page page_;
    int* left_;
    std::array<std::unique_ptr<RawClient>, 2> slots_;
};

struct Outcome {
    int tries = 0;
    int refusals = 0;
    qint64 ms = 0;
    RawResponse last;
};

}  // namespace

TEST(SignInFlood, RealSignInsGetThroughAFloodFromEightAddresses) {
    QTemporaryDir dir;
    AccountStore accounts(dir.filePath("accounts.sqlite"));
    ASSERT_TRUE(accounts.createAccount("ana", "correct horse battery"));
    ASSERT_TRUE(accounts.createAccount("bob", "staple battery horse"));
    const TokenSigner signer(QByteArray(32, 's'));
    LoginRateLimiter limiter;  // the server's own limits
    AssistantServer server([&](const QString& t) { return signer.verify(t); }, SessionServices{},
                           SignInServices{&accounts, &signer, &limiter, false});
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);

    // Ana signed in from her browser before; it kept the device cookie.
    const QHostAddress anaAddress("127.0.0.1");
    RawClient earlier(port, anaAddress);
    ASSERT_TRUE(earlier.waitConnected());
    earlier.send(loginRequest(loadPage(port, anaAddress), "ana", "correct horse battery"));
    const RawResponse first = earlier.waitResponse().value_or(RawResponse{});
    ASSERT_EQ(first.status, 302);
    const QByteArray setCookie = first.header("Set-Cookie");
    // Without one her sign-in below is judged all the same, as an unknown browser's.
    EXPECT_TRUE(setCookie.startsWith(QByteArray(DeviceCookies::kCookieName) + '='))
        << setCookie.toStdString();
    const QByteArray deviceCookie =
        setCookie.startsWith(QByteArray(DeviceCookies::kCookieName) + '=')
            ? setCookie.mid(qstrlen(DeviceCookies::kCookieName) + 1).split(';').first()
            : QByteArray();

    int guessesLeft = kMaxGuesses;
    std::vector<std::unique_ptr<Attacker>> attackers;
    for (int i = 0; i < kAttackers; ++i)
        attackers.push_back(std::make_unique<Attacker>(
            port, QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i)), &guessesLeft));
    auto pumpAll = [&] {
        for (auto& a : attackers) a->pump();
    };
    auto attackerTotal = [&](int Attacker::*field) {
        int sum = 0;
        for (const auto& a : attackers) sum += (*a).*field;
        return sum;
    };

    QElapsedTimer clock;
    clock.start();
    // The flood is on: the account is locked for unknown browsers and checks queue up.
    ASSERT_TRUE(runUntil(
        [&] {
            pumpAll();
            return !limiter.allowed("account|ana") &&
                   server.signIn().checksInFlight() >= kAttackers;
        },
        std::chrono::seconds(30)))
        << "in flight: " << server.signIn().checksInFlight();
    const qint64 floodUp = clock.elapsed();

    // Tries a correct sign-in again after each refusal, up to `maxTries`, with the flood going on.
    auto signInDuringFlood = [&](const QHostAddress& from, const QString& name,
                                 const QString& password, const QByteArray& device, int maxTries) {
        Outcome outcome;
        QElapsedTimer taken;
        taken.start();
        while (outcome.tries < maxTries) {
            ++outcome.tries;
            const Page page = loadPage(port, from);
            auto attempt = sendFrom(port, from, loginRequest(page, name, password, device));
            EXPECT_TRUE(runUntil(
                [&] {
                    pumpAll();
                    return answered(*attempt);
                },
                std::chrono::seconds(30)));
            outcome.last = attempt->complete().value_or(RawResponse{});
            if (outcome.last.status != 429) break;
            ++outcome.refusals;
        }
        outcome.ms = taken.elapsed();
        return outcome;
    };

    const Outcome known =
        signInDuringFlood(anaAddress, "ana", "correct horse battery", deviceCookie, 3);
    const Outcome unknown =
        signInDuringFlood(QHostAddress("127.0.0.77"), "bob", "staple battery horse", {}, 5);
    const int wrongAtSuccess = attackerTotal(&Attacker::wrong);

    // The flood was still being checked after both got through, not already locked out.
    const bool floodGoesOn = runUntil(
        [&] {
            pumpAll();
            return attackerTotal(&Attacker::wrong) > wrongAtSuccess;
        },
        std::chrono::seconds(30));

    std::printf(
        "flood from %d addresses: up after %lld ms; %d guesses sent, %d wrong-password answers, "
        "%d refused (429), %d other\n",
        kAttackers, static_cast<long long>(floodUp), attackerTotal(&Attacker::sent),
        attackerTotal(&Attacker::wrong), attackerTotal(&Attacker::refused),
        attackerTotal(&Attacker::other));
    std::printf("browser with its device cookie: HTTP %d after %d tries (%d refused), %lld ms\n",
                known.last.status, known.tries, known.refusals, static_cast<long long>(known.ms));
    std::printf("unknown browser from 127.0.0.77: HTTP %d after %d tries (%d refused), %lld ms\n",
                unknown.last.status, unknown.tries, unknown.refusals,
                static_cast<long long>(unknown.ms));

    EXPECT_EQ(known.last.status, 302) << known.last.body.toStdString();
    EXPECT_TRUE(signer.verify(QUrlQuery(QUrl(QString::fromLatin1(known.last.header("Location"))))
                                  .queryItemValue("token", QUrl::FullyDecoded)) == QString("ana"));
    EXPECT_EQ(unknown.last.status, 302) << unknown.last.body.toStdString();
    EXPECT_TRUE(floodGoesOn) << "the flood had ended before the sign-ins were judged";
    EXPECT_FALSE(limiter.allowed("account|ana")) << "still locked for unknown browsers";
    EXPECT_GT(attackerTotal(&Attacker::wrong), 0);
}
