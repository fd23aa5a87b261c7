#pragma once

#include "common/owner_link.h"
#include "server/documents/fetch_policy.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QThreadPool;

namespace tarvex::server {

// An HTTP answer: status and JSON body.
struct ApiReply {
    int status = 200;
    QByteArray json;
};

// The résumé and job-posting endpoints, separate from the transport so they
// can be tested directly. Replies go to `done`, on the owner's thread.
class HttpApi : public QObject {
    Q_OBJECT
public:
    HttpApi(FetchPolicy fetchPolicy, QThreadPool* workers, QObject* parent = nullptr);
    ~HttpApi() override;

    // POST /v1/resume/extract_pdf_text: a multipart body with the PDF in part "file".
    void extractResumeText(QByteArray body, QByteArray contentType,
                           std::function<void(ApiReply)> done);
    // POST /v1/job/extract_text: {"url": "..."}.
    void extractJobText(QByteArray body, std::function<void(ApiReply)> done);

private:
    FetchPolicy fetchPolicy_;
    QThreadPool* workers_;
    // PDF extraction runs on the workers and reports back through this.
    std::shared_ptr<OwnerLink<HttpApi>> link_;
};

}  // namespace tarvex::server
