#include "app/server_link/prompt_sources_client.h"

#include "app/server_link/app_config.h"
#include "app/server_link/auth_token_store.h"
#include "app/support/callback_awaiter.h"
#include "app/support/log_categories.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace tarvex {

namespace {

QNetworkRequest endpointRequest(const AppConfig& endpoints, const QString& path,
                                const QString& token, const QByteArray& contentType) {
    QUrl url = endpoints.apiBaseUrl();
    url.setPath(path);
    QNetworkRequest request(url);
    if (!token.isEmpty()) request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("content-type", contentType);
    // A redirect is answered as its status: following it would resend the token (and the
    // résumé) to wherever the redirect points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QString secondsText(std::chrono::milliseconds limit) {
    return QString::number(static_cast<double>(limit.count()) / 1000.0);
}

QString hostText(const QUrl& url) {
    return url.port() < 0 ? url.host()
                          : url.host() + QLatin1Char(':') + QString::number(url.port());
}

// Failures below HTTP: the connection, the transport or a proxy. A status that arrived with one
// of these belongs to a cut-off response, which must not pass for a whole one.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Starts the connect timer: it aborts the reply unless the connection is up before it fires.
// Any sign of a live connection (a byte of the request written, the TLS handshake done, any
// byte of the answer) stops it, so a slow answer is never cut off.
void armConnectTimer(QNetworkReply* reply, std::chrono::milliseconds limit,
                     std::shared_ptr<bool> timedOut) {
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(limit);
    const auto connected = [timer] { timer->stop(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, [timer](qint64 sent, qint64) {
        if (sent > 0) timer->stop();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, timer, connected);
    QObject::connect(reply, &QNetworkReply::encrypted, timer, connected);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, connected);
    QObject::connect(reply, &QIODevice::readyRead, timer, connected);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut = std::move(timedOut)] {
        *timedOut = true;
        reply->abort();
    });
    timer->start();
}

// Posts the body and waits for the whole answer.
QCoro::Task<HttpTextResponse> postAndRead(QNetworkAccessManager* network, QNetworkRequest request,
                                          QByteArray body, std::chrono::milliseconds limit) {
    const QUrl url = request.url();
    auto timedOut = std::make_shared<bool>(false);
    QPointer<QNetworkReply> reply = network->post(request, body);
    const auto cleanup = qScopeGuard([reply] {
        if (reply) reply->deleteLater();
    });
    armConnectTimer(reply, limit, timedOut);
    // A reply larger than any extracted text could be is cut off rather than held in memory.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64 total) {
                         if (received > PromptSourcesClient::kMaxReplyBytes ||
                             total > PromptSourcesClient::kMaxReplyBytes) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });

    std::function<void(std::function<void(bool)>)> start =
        [reply](std::function<void(bool)> report) {
            if (!reply) return report(false);
            if (reply->isFinished()) return report(true);
            QObject::connect(reply, &QNetworkReply::finished, [report] { report(true); });
            // The manager deletes its replies when it goes; the caller must not wait forever.
            QObject::connect(reply, &QObject::destroyed, [report] { report(false); });
        };
    auto waiting = awaitCallback<bool>(std::move(start));
    const bool finished = co_await std::move(waiting);

    if (!finished || !reply) throw std::runtime_error("the request was cancelled");
    if (*tooLarge) {
        qCWarning(lcLink).noquote() << QStringLiteral(
                                           "[prompt_sources] reply from %1 dropped: "
                                           "larger than %2 bytes")
                                           .arg(hostText(url))
                                           .arg(PromptSourcesClient::kMaxReplyBytes);
        throw std::runtime_error("the server's reply is too large");
    }
    if (*timedOut)
        throw std::runtime_error(QStringLiteral("connection to %1 timed out after %2 s")
                                     .arg(hostText(url), secondsText(limit))
                                     .toStdString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(reply->error()))
        throw std::runtime_error(reply->errorString().toStdString());
    co_return HttpTextResponse{status.toInt(), QString::fromUtf8(reply->readAll())};
}

}  // namespace

PromptSourcesClient::PromptSourcesClient(AuthTokenStore& tokens, QNetworkAccessManager* network,
                                         AppConfig endpoints, Clock clock,
                                         std::chrono::milliseconds connectTimeout)
    : tokens_(tokens),
      network_(network),
      endpoints_(std::move(endpoints)),
      clock_(clock ? std::move(clock) : Clock(&QDateTime::currentMSecsSinceEpoch)),
      connectTimeout_(connectTimeout) {}

QCoro::Task<HttpTextResponse> PromptSourcesClient::extractResumeText(QByteArray pdf,
                                                                     QString fileName) {
    const QByteArray boundary = boundaryFor(clock_());
    const QNetworkRequest request =
        endpointRequest(endpoints_, kResumePath, tokens_.currentLikelySignedTokenOrEmpty(),
                        "multipart/form-data; boundary=" + boundary);
    auto exchange = postAndRead(network_, request, resumeMultipartBody(pdf, fileName, boundary),
                                connectTimeout_);
    co_return co_await std::move(exchange);
}

QCoro::Task<HttpTextResponse> PromptSourcesClient::extractJobText(QString url) {
    const nlohmann::ordered_json body{{"url", url.trimmed().toStdString()}};
    const QNetworkRequest request =
        endpointRequest(endpoints_, kJobPath, tokens_.currentLikelySignedTokenOrEmpty(),
                        QByteArrayLiteral("application/json"));
    auto exchange =
        postAndRead(network_, request, QByteArray::fromStdString(body.dump()), connectTimeout_);
    co_return co_await std::move(exchange);
}

QByteArray PromptSourcesClient::resumeMultipartBody(const QByteArray& pdf, const QString& fileName,
                                                    const QByteArray& boundary) {
    QByteArray body;
    body.reserve(pdf.size() + boundary.size() * 2 + fileName.size() * 3 + 128);
    body += "--" + boundary + "\r\n";
    body +=
        "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName.toUtf8() + "\"\r\n";
    body += "Content-Type: application/pdf\r\n\r\n";
    body += pdf;
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

QByteArray PromptSourcesClient::boundaryFor(qint64 epochMs) {
    return "----tarvexForm" + QByteArray::number(epochMs);
}

}  // namespace tarvex
