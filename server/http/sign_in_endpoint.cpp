#include "server/http/sign_in_endpoint.h"

#include "server/auth/account_store.h"
#include "server/auth/login_rate_limiter.h"
#include "server/auth/token_signer.h"
#include "server/http/http_log.h"
#include "server/http/sign_in_pages.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <exception>
#include <optional>

namespace tarvex::server {

namespace {

using Status = QHttpServerResponder::StatusCode;

const QString kBusyText =
    QStringLiteral("The server is busy checking other sign-ins. Try again in a moment.");

// Whether a POST comes from a page of this server: an Origin header, when a browser sends one,
// must name the host the request was sent to (any scheme, as a TLS proxy may sit in front).
bool fromOwnOrigin(const QHttpServerRequest& request) {
    const QByteArray origin = request.value("origin").trimmed();
    if (origin.isEmpty()) return true;  // left out by some browsers; the form token still counts
    const QUrl from(QString::fromLatin1(origin), QUrl::StrictMode);
    const QUrl to(QStringLiteral("http://") + QString::fromLatin1(request.value("host").trimmed()),
                  QUrl::StrictMode);
    if (!from.isValid() || !to.isValid() || from.host().isEmpty() ||
        (from.scheme() != QLatin1String("http") && from.scheme() != QLatin1String("https")) ||
        !from.path().isEmpty())
        return false;
    return from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && from.port() == to.port();
}

}  // namespace

QString SignInEndpoint::addressKey(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) return QHostAddress(v4).toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i) bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

SignInEndpoint::SignInEndpoint(SignInServices services, QObject* parent)
    : QObject(parent),
      services_(services),
      link_(OwnerLink<SignInEndpoint>::create(this)),
      queue_(kCheckThreads, {kMaxKnownChecks, kMaxKnownChecksPerAccount},
             {kMaxChecksInFlight, kMaxChecksPerAddress}) {
    if (services_.signer) devices_.emplace(DeviceCookies::forSigner(*services_.signer));
    checks_.setMaxThreadCount(kCheckThreads);
}

SignInEndpoint::~SignInEndpoint() {
    link_->detach();
    // Checks still waiting in the queue go with it (their browsers lose the connection); the
    // running ones use the account store, which must outlive them.
    checks_.waitForDone();
}

void SignInEndpoint::writeHtml(QHttpServerResponder& responder, Status status,
                               const QByteArray& html, const Headers& extraHeaders) {
    responder.writeStatusLine(status);
    responder.writeHeaders({{"Content-Type", "text/html; charset=utf-8"},
                            {"Cache-Control", "no-store"},
                            {"X-Frame-Options", "DENY"},
                            {"Content-Security-Policy",
                             "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'"}});
    for (const auto& [name, value] : extraHeaders) responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(html.size()));
    responder.writeBody(html);
}

bool SignInEndpoint::handle(const QHttpServerRequest& request, QTcpSocket* socket,
                            const std::function<QHttpServerResponder()>& makeResponder) {
    if (!services_.accounts || !services_.signer) return false;
    const QString path = request.url().path();
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    const bool isPost = request.method() == QHttpServerRequest::Method::Post;
    const bool page = isGet && (path == QLatin1String("/auth") || path == QLatin1String("/auth/"));
    const bool login = isPost && path == QLatin1String("/auth/login");
    const bool signup = isPost && path == QLatin1String("/auth/signup") && services_.allowSignup;
    if (!page && !login && !signup) return false;

    auto respondHtml = [&makeResponder](Status status, const QByteArray& html,
                                        const Headers& extra = {}) {
        QHttpServerResponder responder = makeResponder();
        writeHtml(responder, status, html, extra);
    };
    if (isPost && !fromOwnOrigin(request)) {
        respondHtml(Status::Forbidden,
                    refusalPage(QStringLiteral("This sign-in form came from another site"),
                                QStringLiteral("Nothing was signed in. Start the sign-in from the "
                                               "Tarvex app again.")));
        return true;
    }

    // Form fields: application/x-www-form-urlencoded, where '+' stands for a space.
    QByteArray body = request.body();
    body.replace('+', "%20");
    const QUrlQuery form(QString::fromUtf8(body));
    auto field = [&form](const char* name) {
        return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    auto parameter = [&](const char* name) {
        return isGet ? request.query().queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded)
                     : field(name);
    };

    const QUrl redirect(parameter("redirect_uri"), QUrl::StrictMode);
    if (!isLoopbackRedirect(redirect)) {
        respondHtml(Status::BadRequest,
                    refusalPage(QStringLiteral("This sign-in link cannot be used"),
                                QStringLiteral("It does not lead back to the Tarvex app on this "
                                               "computer. Start the sign-in from the app again.")));
        return true;
    }
    SignInPageOptions options;
    options.redirectUri = redirect.toString(QUrl::FullyEncoded);
    options.state = parameter("state");
    options.allowSignup = services_.allowSignup;

    const std::optional<QByteArray> cookie = SignInFormTokens::cookieFrom(request.value("cookie"));
    if (page || !cookie || !formTokens_.accepts(*cookie, field("form_token"))) {
        // A fresh page, with a fresh cookie: the first visit, or a form this browser did not get
        // from this server (or got too long ago).
        const QByteArray fresh = formTokens_.newCookieValue();
        options.formToken = formTokens_.fieldFor(fresh);
        if (!page)
            options.error = QStringLiteral(
                "This sign-in page has expired or was not opened from this server. Sign in "
                "again.");
        respondHtml(page ? Status::Ok : Status::Forbidden, signInPage(options),
                    {{"Set-Cookie", formTokens_.setCookieHeader(fresh)}});
        return true;
    }
    options.formToken = formTokens_.fieldFor(*cookie);

    const QString name = field("name").trimmed();
    options.accountName = name;
    const QString address = addressKey(request.remoteAddress());
    auto refuse = [&](const QString& error) {
        options.error = error;
        respondHtml(Status::TooManyRequests, signInPage(options), {{"Retry-After", "60"}});
    };

    // A browser that signed in to this account before, by its device cookie; anything else
    // (none, forged, expired, another account's) is an unknown browser.
    std::optional<DeviceCookie> device;
    if (login && devices_)
        device = devices_->verify(DeviceCookies::cookieFrom(request.value("cookie")).value_or(""));
    auto pending = std::make_shared<PendingCheck>();
    pending->known = device && device->account == name;
    pending->source = pending->known ? QStringLiteral("account|") + name : address;
    const SignInCheckQueue::Lane lane = pending->lane();
    if (!queue_.wouldAdmit(lane, pending->source)) {
        refuse(kBusyText);
        return true;
    }
    if (pending->known) {
        // Its own failures lock this browser out, nobody else's.
        pending->limits.push_back(
            {QStringLiteral("device|") + QString::fromLatin1(device->deviceId), 0});
        pending->clearedOnSuccess.push_back(pending->limits.back().key);
    } else {
        // Sign-up has no account to protect yet; its failures (a taken name) count per address.
        const int addressLimit =
            services_.limiter ? services_.limiter->maxFailures() * kAddressFailureFactor : 0;
        pending->limits.push_back({QStringLiteral("address|") + address, addressLimit});
        if (login) pending->limits.push_back({QStringLiteral("account|") + name, 0});
        pending->clearedOnSuccess.push_back(QStringLiteral("account|") + name);
    }
    if (services_.limiter && !services_.limiter->tryBegin(pending->limits)) {
        refuse(QStringLiteral("Too many failed attempts. Try again in a few minutes."));
        return true;
    }

    pending->login = login;
    pending->name = name;
    pending->password = field("password");
    pending->redirect = redirect;
    pending->options = options;
    pending->alive = socket;
    pending->responder = std::make_shared<QHttpServerResponder>(makeResponder());
    // Pushed out of the queue by a source with a fairer claim: nothing was checked.
    auto refuseQueued = [this, pending] {
        if (services_.limiter) services_.limiter->cancel(pending->limits);
        if (!pending->alive) return;
        pending->options.error = kBusyText;
        writeHtml(*pending->responder, Status::TooManyRequests, signInPage(pending->options),
                  {{"Retry-After", "60"}});
    };
    SignInCheckQueue::Check check{[this, pending] { startCheck(pending); }, refuseQueued};
    // Refused here cannot happen after wouldAdmit(), but a reservation must never be left behind.
    if (!queue_.submit(lane, pending->source, std::move(check))) refuseQueued();
    return true;
}

void SignInEndpoint::startCheck(const std::shared_ptr<PendingCheck>& pending) {
    AccountStore* accounts = services_.accounts;
    const TokenSigner* signer = services_.signer;
    checks_.start([link = link_, accounts, signer, pending]() mutable {
        std::optional<QString> token;
        try {
            const bool ok = pending->login
                                ? accounts->verify(pending->name, pending->password)
                                : accounts->createAccount(pending->name, pending->password);
            const std::optional<qint64> generation =
                ok ? accounts->tokenGeneration(pending->name) : std::nullopt;
            if (generation) token = signer->issue(pending->name, *generation);
        } catch (const std::exception& e) {
            // A database or hashing failure signs nobody in.
            qCWarning(lcHttp) << "sign-in check failed:" << e.what();
            token.reset();
        }
        // Handed on, not shared: the check's socket and responder go on the endpoint's thread.
        link->post([token, pending = std::move(pending)](SignInEndpoint& self) {
            self.endCheck(*pending, token);
        });
    });
}

void SignInEndpoint::endCheck(PendingCheck& pending, const std::optional<QString>& token) {
    queue_.finished(pending.lane(), pending.source);
    if (services_.limiter)
        services_.limiter->finish(pending.limits, token.has_value(), pending.clearedOnSuccess);
    if (!pending.alive) return;  // the browser left
    SignInPageOptions& options = pending.options;
    if (!token) {
        options.error = pending.login
                            ? QStringLiteral("Wrong account name or password.")
                            : QStringLiteral(
                                  "That account cannot be created: the name is taken or not "
                                  "allowed (letters, digits, . _ - @), or the password is shorter "
                                  "than 8 characters.");
        writeHtml(*pending.responder, pending.login ? Status::Unauthorized : Status::BadRequest,
                  signInPage(options));
        return;
    }
    const QUrl target = redirectWithToken(pending.redirect, *token, options.state);
    const QByteArray location = target.toString(QUrl::FullyEncoded).toUtf8();
    // Served only with a signer, so the device cookies are there.
    const QByteArray device = devices_->setCookieHeader(devices_->issue(pending.name));
    pending.responder->write(
        {{"Location", location}, {"Cache-Control", "no-store"}, {"Set-Cookie", device}},
        Status::Found);
}

}  // namespace tarvex::server
