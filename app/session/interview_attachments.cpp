// The résumé and job-posting texts that go with every answer request.
#include "app/session/interview_view_model.h"

#include "app/server_link/prompt_sources_client.h"
#include "app/session/interview_texts.h"
#include "app/support/exception_text.h"
#include "app/support/try_await.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>

namespace tarvex {

namespace texts = interview_texts;

namespace {

// ": " and the start of the body, when the body says anything.
QString excerptSuffix(const QString& body, int limit) {
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty()) return {};
    return QStringLiteral(": ") + trimmed.left(limit);
}

// Whether `body` is one JSON value that is not an array or object (null, a number, a string, a
// flag). The document parser takes only those two, so the body is tried as an array's only item.
bool isJsonScalar(const QByteArray& body) {
    QJsonParseError parse;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &parse);
    return parse.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

// The object of a text-extraction reply, or nothing with `error` set to the attachment error line:
// for a request that failed, an error status (whose line begins with `statusPrefix`), a body that
// is not JSON, or JSON that is not an object.
std::optional<QJsonObject> extractionObject(const TryResult<HttpTextResponse>& reply,
                                            const QString& statusPrefix, QString* error) {
    if (!reply.ok()) {
        *error = texts::kErrorPrefix + exceptionText(reply.error);
        return std::nullopt;
    }
    const HttpTextResponse& response = *reply.value;
    if (response.status != 200) {
        *error = statusPrefix + QString::number(response.status) + QLatin1Char(')') +
                 excerptSuffix(response.body, InterviewViewModel::kErrorExcerptChars);
        return std::nullopt;
    }
    const QByteArray body = response.body.toUtf8();
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error =
            isJsonScalar(body) ? texts::kBadServerReply : texts::kErrorPrefix + parse.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = texts::kBadServerReply;
        return std::nullopt;
    }
    return document.object();
}

QString extractedText(const QJsonObject& object) {
    // Absent and null count as empty; a number or a flag is read as its text.
    return object.value(QStringLiteral("extracted_text")).toVariant().toString();
}

}  // namespace

QCoro::Task<> InterviewViewModel::attachResumePdfBytes(QByteArray bytes, QString fileName) {
    QPointer<InterviewViewModel> self(this);
    const QString name =
        fileName.trimmed().isEmpty() ? QStringLiteral("resume.pdf") : fileName.trimmed();
    attachmentBusy_ = true;
    attachmentStatus_ = texts::kExtractingPdf;
    attachmentError_.reset();
    notify();

    if (bytes.isEmpty()) {
        attachmentError_ = texts::kEmptyPdf;
    } else if (bytes.size() > kMaxResumeBytes) {
        attachmentError_ = texts::kPdfTooLarge;
    } else {
        auto request = tryAwait(services_.promptSources->extractResumeText(bytes, name));
        const TryResult<HttpTextResponse> reply = co_await std::move(request);
        if (!self) co_return;
        QString error;
        if (const auto object = extractionObject(reply, texts::kPdfFailedPrefix, &error); !object) {
            attachmentError_ = error;
        } else if (const QString text = extractedText(*object).trimmed(); text.isEmpty()) {
            attachmentError_ = texts::kEmptyExtractedText;
        } else {
            resumeText_ = text;
            resumeFileName_ = name;
            attachmentStatus_ = texts::kResumeAttached;
        }
    }
    attachmentBusy_ = false;
    notify();
}

QCoro::Task<> InterviewViewModel::attachResumePdfPath(QString path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) co_return;
    // A folder is no file to read either.
    if (const QFileInfo info(trimmed); !info.exists() || info.isDir()) {
        attachmentError_ = texts::kFileNotFound;
        notify();
        co_return;
    }
    QFile file(trimmed);
    if (!file.open(QIODevice::ReadOnly)) {
        attachmentError_ = texts::kErrorPrefix + file.errorString();
        notify();
        co_return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        attachmentError_ = texts::kErrorPrefix + file.errorString();
        notify();
        co_return;
    }
    file.close();
    // Windows paths come with backslashes; the name is what follows the last one.
    const QString name = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('\\')) + 1);
    co_await attachResumePdfBytes(bytes, name);
}

QCoro::Task<> InterviewViewModel::attachJobUrl(QString url) {
    const QString address = url.trimmed();
    if (address.isEmpty()) co_return;
    QPointer<InterviewViewModel> self(this);
    attachmentBusy_ = true;
    attachmentStatus_ = texts::kLoadingJob;
    attachmentError_.reset();
    notify();

    auto request = tryAwait(services_.promptSources->extractJobText(address));
    const TryResult<HttpTextResponse> reply = co_await std::move(request);
    if (!self) co_return;
    jobUrl_ = address;
    QString error;
    if (const auto object = extractionObject(reply, texts::kJobFailedPrefix, &error); !object) {
        attachmentError_ = error;
        jobText_.clear();
    } else {
        jobText_ = extractedText(*object).trimmed();
        attachmentStatus_ = texts::kJobAttached;
    }
    attachmentBusy_ = false;
    notify();
}

QCoro::Task<> InterviewViewModel::clearResumeAttachment() {
    resumeText_.clear();
    resumeFileName_.clear();
    attachmentStatus_ = texts::kResumeDetached;
    attachmentError_.reset();
    notify();
    co_return;
}

QCoro::Task<> InterviewViewModel::clearJobAttachment() {
    jobUrl_.clear();
    jobText_.clear();
    attachmentStatus_ = texts::kJobDetached;
    attachmentError_.reset();
    notify();
    co_return;
}

}  // namespace tarvex
