#include "server/openai/blocking_http.h"

#include "common/json_limits.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

#include <exception>
#include <stdexcept>

namespace tarvex::server {

namespace {

// A request that timed out or never reached the service is an error, whatever it returned.
void throwIfUnanswered(const QString& service, std::chrono::milliseconds timeout, bool timedOut,
                       bool reachedPeer, const QString& error) {
    if (timedOut)
        throw std::runtime_error(QStringLiteral("%1 did not answer within %2 s")
                                     .arg(service)
                                     .arg(double(timeout.count()) / 1000.0)
                                     .toStdString());
    if (!reachedPeer)
        throw std::runtime_error(
            QStringLiteral("%1 could not be reached: %2").arg(service, error).toStdString());
}

}  // namespace

HttpResult blockingPost(const QString& service, QNetworkRequest request, const QByteArray& body,
                        std::chrono::milliseconds timeout) {
    // A manager per call: it lives on this worker thread, and worker threads come and go.
    QNetworkAccessManager manager;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QEventLoop loop;
    QNetworkReply* reply = manager.post(request, body);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString error = reply->errorString();
    const bool reachedPeer = status.isValid();
    result.status = status.toInt();
    if (!timedOut && reply->isOpen()) result.body = reply->readAll();
    delete reply;
    throwIfUnanswered(service, timeout, timedOut, reachedPeer, error);
    return result;
}

HttpResult blockingPostStreamed(const QString& service, QNetworkRequest request,
                                const QByteArray& body, std::chrono::milliseconds timeout,
                                const BodyChunkReader& onChunk) {
    QNetworkAccessManager manager;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QEventLoop loop;
    QNetworkReply* reply = manager.post(request, body);
    bool timedOut = false;
    bool stopped = false;
    std::exception_ptr failure;
    HttpResult result;
    const auto stop = [&] {
        stopped = true;
        reply->abort();
        loop.quit();
    };
    const auto readSome = [&] {
        if (stopped) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty()) return;
        if (status < 200 || status > 299) {
            result.body += chunk;
            return;
        }
        // An exception must not unwind through Qt's event loop: it is kept for after it.
        try {
            if (!onChunk(chunk)) stop();
        } catch (...) {
            failure = std::current_exception();
            stop();
        }
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stopped = true;
        reply->abort();
    });
    QObject::connect(reply, &QIODevice::readyRead, &loop, readSome);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    if (!stopped && reply->isOpen()) readSome();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString error = reply->errorString();
    const bool broken = reply->error() != QNetworkReply::NoError;
    const bool reachedPeer = status.isValid();
    result.status = status.toInt();
    delete reply;
    if (failure) std::rethrow_exception(failure);
    throwIfUnanswered(service, timeout, timedOut, reachedPeer, error);
    // A body cut off part way is no answer, though the status said it would be.
    if (broken && !stopped && result.status >= 200 && result.status <= 299)
        throw std::runtime_error(
            QStringLiteral("%1 broke off its answer: %2").arg(service, error).toStdString());
    return result;
}

nlohmann::json parseReplyJson(const QByteArray& body) {
    if (!tarvex::jsonNestingWithin(std::string_view(body.constData(), size_t(body.size()))))
        return nlohmann::json::value_t::discarded;
    return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

QUrl openAiEndpoint(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString p = url.path();
    if (p.endsWith(path)) return url;
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    if (!p.endsWith(QLatin1String("/v1"))) p += QLatin1String("/v1");
    url.setPath(p + path);
    return url;
}

QString openAiErrorText(const QString& service, const HttpResult& result) {
    QString detail;
    const auto json = parseReplyJson(result.body);
    if (json.is_object()) {
        const auto error = json.find("error");
        if (error != json.end() && error->is_object() && error->contains("message") &&
            (*error)["message"].is_string())
            detail = QString::fromStdString((*error)["message"].get<std::string>());
        else if (error != json.end() && error->is_string())
            detail = QString::fromStdString(error->get<std::string>());
    }
    if (detail.isEmpty()) detail = QString::fromUtf8(result.body.left(240)).simplified();
    detail = detail.simplified();
    if (detail.size() > 240) detail = detail.left(240) + QStringLiteral("…");
    QString text = QStringLiteral("%1 answered HTTP %2").arg(service).arg(result.status);
    if (!detail.isEmpty()) text += QStringLiteral(": ") + detail;
    return text;
}

MultipartBody::MultipartBody()
    : boundary_("tarvex-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)) {}

void MultipartBody::addField(const QByteArray& name, const QByteArray& value) {
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name +
             "\"\r\n\r\n" + value + "\r\n";
}

void MultipartBody::addFile(const QByteArray& name, const QByteArray& fileName,
                            const QByteArray& contentType, const QByteArray& data) {
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name +
             "\"; filename=\"" + fileName + "\"\r\nContent-Type: " + contentType + "\r\n\r\n";
    body_ += data;
    body_ += "\r\n";
}

QByteArray MultipartBody::finish() {
    return body_ + "--" + boundary_ + "--\r\n";
}

QByteArray MultipartBody::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

}  // namespace tarvex::server
