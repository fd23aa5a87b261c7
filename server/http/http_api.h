#pragma once

#include "server/documents/document_workers.h"
#include "server/documents/fetch_policy.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

namespace tarvex::server {

// An HTTP answer: status and JSON body.
struct ApiReply {
    int status = 200;
    QByteArray json;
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

    // POST /v1/resume/extract_pdf_text: a multipart body with the PDF in part "file".
    void extractResumeText(QByteArray body, QByteArray contentType,
                           std::function<void(ApiReply)> done);
    // POST /v1/job/extract_text: {"url": "..."}.
    void extractJobText(QByteArray body, std::function<void(ApiReply)> done);

private:
    FetchPolicy fetchPolicy_;
    std::unique_ptr<DocumentWorkers> ownDocuments_;
    DocumentWorkers* documents_;
};

}  // namespace tarvex::server
