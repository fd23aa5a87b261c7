#pragma once

#include "server/documents/document_workers.h"
#include "server/documents/fetch_policy.h"

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

namespace tarvex::server {

// An HTTP answer. Texts come back as JSON; a refusal is the readable sentence itself, in plain
// text, as a client may show an error body to its user as it stands.
struct ApiReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

// The résumé and job-posting endpoints, separate from the transport so they
// can be tested directly. Replies go to `done`, on the owner's thread. Reading a document that
// takes longer than its time limit is answered with 422.
class HttpApi : public QObject {
    Q_OBJECT
public:
    // `documents` runs the extraction; without it the API makes its own, which reads PDFs on
    // threads (see DocumentWorkers).
    explicit HttpApi(FetchPolicy fetchPolicy, DocumentWorkers* documents = nullptr,
                     QObject* parent = nullptr);
    ~HttpApi() override;

    // POST /v1/resume/extract_pdf_text: a multipart body with the PDF in part "file", from
    // `account`.
    void extractResumeText(QByteArray body, QByteArray contentType, const QString& account,
                           std::function<void(ApiReply)> done);
    // POST /v1/job/extract_text: {"url": "..."}, from `account`, who may have
    // kMaxJobFetchesPerAccount of them going at once.
    void extractJobText(QByteArray body, const QString& account,
                        std::function<void(ApiReply)> done);

    static constexpr int kMaxJobFetchesPerAccount = 2;

private:
    FetchPolicy fetchPolicy_;
    std::unique_ptr<DocumentWorkers> ownDocuments_;
    DocumentWorkers* documents_;
    QHash<QString, int> jobFetches_;
};

}  // namespace tarvex::server
