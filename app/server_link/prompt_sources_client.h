#pragma once

#include "app/server_link/app_config.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace tarvex {

class AuthTokenStore;

// A finished HTTP exchange: the status code and the whole body read as UTF-8 text.
struct HttpTextResponse {
    int status = 0;
    QString body;
};

// The assistant server's text-extraction API: a résumé PDF or a job-posting address goes up,
// the server answers with the text. HTTP error statuses come back as responses; only a
// connection that fails or cannot be established in time throws (std::runtime_error).
class PromptSourcesClient {
public:
    // Milliseconds since the Unix epoch; the multipart boundary is made from it.
    using Clock = std::function<qint64()>;

    static constexpr std::chrono::milliseconds kConnectTimeout{15000};
    // The most an extraction reply may hold.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    static inline const QString kResumePath = QStringLiteral("/v1/resume/extract_pdf_text");
    static inline const QString kJobPath = QStringLiteral("/v1/job/extract_text");

    // `network` must outlive every request started through this client; `endpoints` gives the
    // server's address at every request. The connect time-out limits only establishing the
    // connection; the response is awaited without a limit.
    PromptSourcesClient(AuthTokenStore& tokens, QNetworkAccessManager* network,
                        AppConfig endpoints = AppConfig(), Clock clock = {},
                        std::chrono::milliseconds connectTimeout = kConnectTimeout);

    QCoro::Task<HttpTextResponse> extractResumeText(QByteArray pdf, QString fileName);
    QCoro::Task<HttpTextResponse> extractJobText(QString url);

    // One form-data part named "file"; the name goes in as UTF-8, unescaped.
    static QByteArray resumeMultipartBody(const QByteArray& pdf, const QString& fileName,
                                          const QByteArray& boundary);
    static QByteArray boundaryFor(qint64 epochMs);

private:
    AuthTokenStore& tokens_;
    QNetworkAccessManager* network_;
    AppConfig endpoints_;
    Clock clock_;
    std::chrono::milliseconds connectTimeout_;
};

}  // namespace tarvex
