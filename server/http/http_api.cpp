#include "http_api.h"

#include "server/documents/job_page_fetcher.h"
#include "server/documents/pdf_text.h"

#include <QPointer>
#include <QThreadPool>

#include <nlohmann/json.hpp>

namespace tarvex::server {

namespace {

ApiReply errorReply(int status, const QString& message) {
    const nlohmann::ordered_json body{{"error", message.toStdString()}};
    return {status, QByteArray::fromStdString(body.dump())};
}

ApiReply textReply(const QString& text) {
    const nlohmann::ordered_json body{{"extracted_text", text.toStdString()}};
    return {200, QByteArray::fromStdString(
                     body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))};
}

QCoro::Task<> fetchJob(QPointer<HttpApi> api, FetchPolicy policy, QUrl url,
                       std::function<void(ApiReply)> done) {
    JobPageFetcher fetcher(policy);
    const FetchResult result = co_await fetcher.fetch(url);
    if (!api) co_return;
    if (result.ok)
        done(textReply(result.text));
    else
        done(errorReply(502, result.error));
}

}  // namespace

HttpApi::HttpApi(FetchPolicy fetchPolicy, QThreadPool* workers, QObject* parent)
    : QObject(parent),
      fetchPolicy_(fetchPolicy),
      workers_(workers ? workers : QThreadPool::globalInstance()),
      link_(OwnerLink<HttpApi>::create(this)) {}

HttpApi::~HttpApi() {
    link_->detach();
}

void HttpApi::extractResumeText(QByteArray body, QByteArray contentType,
                                std::function<void(ApiReply)> done) {
    if (!contentType.toLower().startsWith("multipart/form-data")) {
        done(errorReply(415, QStringLiteral("send the PDF as multipart/form-data, part \"file\"")));
        return;
    }
    if (body.size() > kMaxPdfBytes + 64 * 1024) {
        done(errorReply(413, QStringLiteral("the file is larger than 12 MiB")));
        return;
    }
    std::optional<QByteArray> pdf = multipartFilePart(body, contentType);
    if (!pdf) {
        done(errorReply(400, QStringLiteral("the body has no part named \"file\"")));
        return;
    }
    // Poppler works synchronously: off the network thread.
    workers_->start([link = link_, pdf = std::move(*pdf), done = std::move(done)] {
        const PdfTextResult result = extractPdfText(pdf);
        link->post([result, done](HttpApi&) {
            done(result.ok ? textReply(result.text) : errorReply(422, result.error));
        });
    });
}

void HttpApi::extractJobText(QByteArray body, std::function<void(ApiReply)> done) {
    const auto json = nlohmann::json::parse(body.toStdString(), nullptr, false);
    QString address;
    if (json.is_object()) {
        auto it = json.find("url");
        if (it != json.end() && it->is_string())
            address = QString::fromStdString(it->get<std::string>()).trimmed();
    }
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid()) {
        done(errorReply(
            400, QStringLiteral("send {\"url\": \"https://…\"} with the posting's address")));
        return;
    }
    fetchJob(this, fetchPolicy_, url, std::move(done));
}

}  // namespace tarvex::server
