#include "server/documents/job_page_fetcher.h"

#include "server/documents/document_workers.h"
#include "server/documents/html_to_text.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <optional>

namespace tarvex::server {

namespace {

// Ends a wait. The awaiting coroutine resumes from the event loop, never inside the signal that
// ended the wait, so it may freely delete the object that sent it.
class Completion {
public:
    Completion() { promise_.start(); }
    void finish() {
        if (done_) return;
        done_ = true;
        promise_.finish();
    }
    QFuture<void> future() { return promise_.future(); }

private:
    QPromise<void> promise_;
    bool done_ = false;
};

FetchResult failure(const QString& error, int httpStatus = 0) {
    FetchResult result;
    result.error = error;
    result.httpStatus = httpStatus;
    return result;
}

QString timedOut() {
    return QStringLiteral("The job page took too long to load.");
}

int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
}

QCoro::Task<std::optional<QList<QHostAddress>>> lookUp(QString host, QDeadlineTimer deadline) {
    auto completion = std::make_shared<Completion>();
    auto addresses = std::make_shared<std::optional<QList<QHostAddress>>>();
    QObject context;  // drops the callbacks should this coroutine go away first
    const int id =
        QHostInfo::lookupHost(host, &context, [completion, addresses](const QHostInfo& info) {
            *addresses =
                info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>();
            completion->finish();
        });
    QTimer::singleShot(remainingMs(deadline), &context, [completion] { completion->finish(); });
    QFuture<void> done = completion->future();
    co_await done;
    if (!*addresses) QHostInfo::abortHostLookup(id);
    co_return *addresses;
}

// Parses on a pool thread, so that a page that takes its whole budget holds up nothing else; the
// budget runs from now, so time spent waiting for a thread counts.
QFuture<std::optional<QString>> parseElsewhere(QThreadPool* pool, bool lowerPriority,
                                               QByteArray html, QDeadlineTimer deadline) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    pool->start([promise, html = std::move(html), deadline, lowerPriority] {
        if (lowerPriority) niceThisThread();
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        promise->addResult(left.count() > 0 ? htmlToTextWithin(html, left) : std::nullopt);
        promise->finish();
    });
    return future;
}

QByteArray hostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1) host += ':' + QByteArray::number(url.port());
    return host;
}

}  // namespace

QNetworkRequest jobPageRequest(const QUrl& url, const QHostAddress& address) {
    QUrl target = url;
    target.setHost(address.toString());
    target.setFragment(QString());
    QNetworkRequest request(target);
    request.setRawHeader("Host", hostHeader(url));
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        request.setPeerVerifyName(url.host());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,text/plain;q=0.8");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tarvex-server"));
    return request;
}

namespace {

// What one request came back with.
struct Exchange {
    int status = 0;
    bool accepted = false;  // a 2xx of an accepted type: the body is being read
    QString error;
    std::optional<QUrl> redirect;
    bool html = false;
    QByteArray charset;
    QByteArray body;
    qint64 discarded = 0;
};

// Judges the response headers once they are in; stops the reply when its body is not wanted.
void judgeHeaders(QNetworkReply* reply, const QUrl& url, Exchange& exchange) {
    if (exchange.status != 0) return;
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (exchange.status == 0) return;  // no response yet
    if (isRedirectStatus(exchange.status)) {
        exchange.redirect = redirectTarget(url, reply->rawHeader("Location"));
        if (!exchange.redirect)
            exchange.error = QStringLiteral("The job page redirected to an invalid address.");
        reply->abort();
        return;
    }
    if (exchange.status < 200 || exchange.status > 299) {
        // Not aborted: Qt fails the reply itself right after this signal, and a second failure
        // only earns a warning. The body is dropped as it comes, within the size limit.
        exchange.error =
            QStringLiteral("The job page answered with HTTP status %1.").arg(exchange.status);
        return;
    }
    const QByteArray contentType = reply->rawHeader("Content-Type");
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.front().trimmed().toLower();
    if (mime != "text/html" && mime != "application/xhtml+xml" && mime != "text/plain") {
        exchange.error = contentType.isEmpty()
                             ? QStringLiteral("The job page did not say what it contains.")
                             : QStringLiteral("The address is not a web page (%1).")
                                   .arg(QString::fromLatin1(mime.left(100)));
        reply->abort();
        return;
    }
    exchange.html = mime != "text/plain";
    for (const QByteArray& part : parts.mid(1)) {
        const QByteArray param = part.trimmed();
        if (param.toLower().startsWith("charset=")) {
            QByteArray name = param.mid(8);
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            exchange.charset = name.trimmed();
        }
    }
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > kMaxPageBodyBytes) {
        exchange.error =
            QStringLiteral("The job page is larger than %1 MiB.").arg(kMaxPageBodyBytes >> 20);
        reply->abort();
        return;
    }
    exchange.accepted = true;
}

// An HTML page without a charset in its headers may name one near its start.
QByteArray metaCharset(const QByteArray& body) {
    static const QRegularExpression kMeta(
        QStringLiteral(R"(<meta[^>]+charset\s*=\s*["']?([A-Za-z0-9_.:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kMeta.match(QString::fromLatin1(body.left(2048)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString decode(const QByteArray& body, QByteArray charset) {
    charset = charset.toLower();
    // Browsers read these labels as windows-1252 (WHATWG Encoding), and pages rely on it.
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "l1" ||
        charset == "us-ascii" || charset == "ascii" || charset == "cp1252")
        charset = "windows-1252";
    QStringDecoder decoder(charset.isEmpty() ? "utf-8" : charset.constData());
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

}  // namespace

JobPageFetcher::JobPageFetcher(FetchPolicy policy, std::chrono::milliseconds timeout,
                               QObject* parent)
    : QObject(parent), policy_(policy), timeout_(timeout) {}

QCoro::Task<FetchResult> JobPageFetcher::fetch(QUrl url) {
    // Nothing of `this` is touched after the first suspension.
    const FetchPolicy policy = policy_;
    const QDeadlineTimer deadline(timeout_);
    const Resolver resolver = resolver_;
    QThreadPool* const parsePool = parsePool_ ? parsePool_ : QThreadPool::globalInstance();
    const bool lowerPriority = parsePool_ && lowerPriority_;

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);  // a proxy would connect wherever it likes
    manager.setAutoDeleteReplies(false);

    int status = 0;
    for (int hop = 0;; ++hop) {
        url.setFragment(QString());
        if (const QString refusal = urlRefusal(url); !refusal.isEmpty())
            co_return failure(refusal, status);

        const QString host = url.host();
        std::optional<QList<QHostAddress>> addresses;
        if (QHostAddress literal; literal.setAddress(host)) {
            addresses = QList<QHostAddress>{literal};
        } else if (resolver) {
            addresses = resolver(host);
        } else {
            QCoro::Task<std::optional<QList<QHostAddress>>> lookup = lookUp(host, deadline);
            addresses = co_await std::move(lookup);
        }
        if (!addresses) co_return failure(timedOut(), status);
        if (addresses->isEmpty())
            co_return failure(QStringLiteral("The job page's host %1 was not found.").arg(host),
                              status);
        if (!allAllowedTargets(*addresses, policy))
            co_return failure(QStringLiteral("The job page's host %1 is not a public address; "
                                             "it cannot be fetched.")
                                  .arg(host),
                              status);

        manager.clearConnectionCache();  // a connection is only ever used for the name it checked
        const QNetworkRequest request = jobPageRequest(url, preferredAddress(*addresses));
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QNetworkReply* const raw = reply.get();
        auto completion = std::make_shared<Completion>();
        Exchange exchange;
        bool expired = false;

        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw,
                         [raw, &url, &exchange] { judgeHeaders(raw, url, exchange); });
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &url, &exchange] {
            judgeHeaders(raw, url, exchange);
            if (!exchange.accepted || !exchange.error.isEmpty()) {
                // An error page's body is dropped as it comes, up to the same limit.
                exchange.discarded += raw->skip(raw->bytesAvailable());
                if (exchange.discarded > kMaxPageBodyBytes) raw->abort();
                return;
            }
            exchange.body += raw->readAll();
            if (exchange.body.size() > kMaxPageBodyBytes) {
                exchange.error = QStringLiteral("The job page is larger than %1 MiB.")
                                     .arg(kMaxPageBodyBytes >> 20);
                raw->abort();
            }
        });
        QObject::connect(raw, &QNetworkReply::finished, raw,
                         [completion] { completion->finish(); });
        QTimer::singleShot(remainingMs(deadline), raw, [raw, &expired] {
            expired = true;
            raw->abort();
        });
        if (raw->isFinished()) completion->finish();
        QFuture<void> done = completion->future();
        co_await done;

        judgeHeaders(raw, url, exchange);
        status = exchange.status;
        if (!exchange.error.isEmpty()) co_return failure(exchange.error, status);
        if (expired) co_return failure(timedOut(), status);
        if (exchange.redirect) {
            if (hop == kMaxPageRedirects)
                co_return failure(QStringLiteral("The job page redirected too many times."),
                                  status);
            url = *exchange.redirect;
            continue;
        }
        if (raw->error() != QNetworkReply::NoError || !exchange.accepted)
            co_return failure(
                QStringLiteral("The job page could not be loaded: %1").arg(raw->errorString()),
                status);
        exchange.body += raw->readAll();
        if (exchange.body.size() > kMaxPageBodyBytes)
            co_return failure(
                QStringLiteral("The job page is larger than %1 MiB.").arg(kMaxPageBodyBytes >> 20),
                status);

        QByteArray charset = exchange.charset;
        if (charset.isEmpty() && exchange.html) charset = metaCharset(exchange.body);
        const QString decoded = decode(exchange.body, charset);
        FetchResult result;
        result.httpStatus = status;
        if (exchange.html) {
            const std::chrono::milliseconds budget =
                std::min(std::chrono::milliseconds(remainingMs(deadline)), kHtmlParseBudget);
            QFuture<std::optional<QString>> parsed =
                parseElsewhere(parsePool, lowerPriority, decoded.toUtf8(), QDeadlineTimer(budget));
            const std::optional<QString> text = co_await parsed;
            if (!text) {
                FetchResult complex =
                    failure(QStringLiteral("The job page is too complex to read."), status);
                complex.tooComplex = true;
                co_return complex;
            }
            result.text = *text;
        } else {
            result.text = decoded.trimmed().left(kMaxPageTextChars);
        }
        if (result.text.isEmpty())
            co_return failure(QStringLiteral("The job page has no readable text; it may need "
                                             "JavaScript, which is not run."),
                              status);
        result.ok = true;
        co_return result;
    }
}

}  // namespace tarvex::server
