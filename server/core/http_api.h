#pragma once

#include "server/core/job_page_fetcher.h"

#include <QByteArray>
#include <QObject>

#include <functional>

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
    struct Link;
    FetchPolicy fetchPolicy_;
    QThreadPool* workers_;
    std::shared_ptr<Link> link_;
};

}  // namespace tarvex::server
