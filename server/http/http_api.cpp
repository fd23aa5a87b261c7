#include "http_api.h"

#include "common/json_limits.h"
#include "server/documents/job_page_fetcher.h"
#include "server/documents/pdf_text.h"

#include <QPointer>

#include <nlohmann/json.hpp>

namespace tarvex::server {

namespace {

ApiReply errorReply(int status, const QString& message) {
    return {status, message.toUtf8(), "text/plain; charset=utf-8"};
}

ApiReply textReply(const QString& text) {
    const nlohmann::ordered_json body{{"extracted_text", text.toStdString()}};
    return {200, QByteArray::fromStdString(
                     body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))};
}

QCoro::Task<> fetchJob(QPointer<HttpApi> api, FetchPolicy policy, QThreadPool* parsePool, QUrl url,
                       std::function<void(ApiReply)> done) {
    JobPageFetcher fetcher(policy);
    fetcher.setParsePool(parsePool, /*lowerPriority=*/true);
    const FetchResult result = co_await fetcher.fetch(url);
    if (!api) co_return;
    if (result.ok)
        done(textReply(result.text));
    else
        done(errorReply(result.tooComplex ? 422 : 502, result.error));
}

}  // namespace

HttpApi::HttpApi(FetchPolicy fetchPolicy, DocumentWorkers* documents, QObject* parent)
    : QObject(parent), fetchPolicy_(fetchPolicy), documents_(documents) {
    if (!documents_) {
        ownDocuments_ = std::make_unique<DocumentWorkers>(DocumentWorkers::Options{});
        documents_ = ownDocuments_.get();
    }
}

HttpApi::~HttpApi() = default;

void HttpApi::extractResumeText(QByteArray body, QByteArray contentType, const QString& account,
                                std::function<void(ApiReply)> done) {
    if (!contentType.toLower().startsWith("multipart/form-data")) {
        done(errorReply(
            415, QStringLiteral("Send the PDF as multipart/form-data, in a part named \"file\".")));
        return;
    }
    if (body.size() > kMaxPdfBytes + 64 * 1024) {
        done(errorReply(413, QStringLiteral("The file is larger than 12 MiB.")));
        return;
    }
    std::optional<QByteArray> pdf = multipartFilePart(body, contentType);
    if (!pdf) {
        done(errorReply(400, QStringLiteral("The upload has no part named \"file\".")));
        return;
    }
    const auto seconds = double(documents_->options().timeLimit.count()) / 1000.0;
    documents_->extractPdf(
        std::move(*pdf), account, [done = std::move(done), seconds](PdfJobResult job) {
            switch (job.outcome) {
                case PdfJobResult::Outcome::Done:
                    done(job.text.ok ? textReply(job.text.text) : errorReply(422, job.text.error));
                    return;
                case PdfJobResult::Outcome::TimedOut:
                    done(errorReply(422,
                                    QStringLiteral("The PDF took longer than %1 s to read; "
                                                   "upload a simpler copy (for example, printed "
                                                   "to PDF again).")
                                        .arg(seconds)));
                    return;
                case PdfJobResult::Outcome::Busy:
                    done(errorReply(503, QStringLiteral("The server is reading other PDFs; try "
                                                        "again in a moment.")));
                    return;
                case PdfJobResult::Outcome::OwnerBusy:
                    done(errorReply(429, QStringLiteral("Your earlier PDFs are still being read; "
                                                        "try again when they are done.")));
                    return;
            }
        });
}

void HttpApi::extractJobText(QByteArray body, const QString& account,
                             std::function<void(ApiReply)> done) {
    const std::string text = body.toStdString();
    // Parsers recurse per level; a deep body is refused before one sees it.
    const auto json = tarvex::jsonNestingWithin(text) ? nlohmann::json::parse(text, nullptr, false)
                                                      : nlohmann::json();
    QString address;
    if (json.is_object()) {
        auto it = json.find("url");
        if (it != json.end() && it->is_string())
            address = QString::fromStdString(it->get<std::string>()).trimmed();
    }
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid()) {
        done(errorReply(
            400, QStringLiteral("Send {\"url\": \"https://…\"} with the posting's address.")));
        return;
    }
    if (jobFetches_.value(account) >= kMaxJobFetchesPerAccount) {
        done(errorReply(429, QStringLiteral("Your earlier job pages are still being read; try "
                                            "again when they are done.")));
        return;
    }
    ++jobFetches_[account];
    auto finished = [this, account, done = std::move(done)](ApiReply reply) {
        if (--jobFetches_[account] <= 0) jobFetches_.remove(account);
        done(std::move(reply));
    };
    fetchJob(this, fetchPolicy_, documents_->htmlPool(), url, std::move(finished));
}

}  // namespace tarvex::server
