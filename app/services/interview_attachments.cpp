// The résumé and job-posting texts that go with every answer request.
#include "app/services/interview_view_model.h"

#include "app/services/exception_text.h"
#include "app/services/interview_texts.h"
#include "app/services/prompt_sources_client.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>

#include <stdexcept>

namespace tarvex {

namespace texts = interview_texts;

namespace {

// ": " and the start of the body, when the body says anything.
QString excerptSuffix(const QString& body, int limit) {
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty()) return {};
    return QStringLiteral(": ") + trimmed.left(limit);
}

// The decoded object, or nothing when the body is JSON but not an object. Throws with the
// decoder's message when the body is not JSON at all.
std::optional<QJsonObject> decodeObject(const QString& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(error.errorString().toStdString());
    if (!document.isObject()) return std::nullopt;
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
        std::exception_ptr failure;
        HttpTextResponse response;
        try {
            auto request = services_.promptSources->extractResumeText(bytes, name);
            response = co_await std::move(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        try {
            if (failure) std::rethrow_exception(failure);
            if (response.status != 200) {
                attachmentError_ = texts::kPdfFailedPrefix + QString::number(response.status) +
                                   QLatin1Char(')') +
                                   excerptSuffix(response.body, kErrorExcerptChars);
            } else if (const auto object = decodeObject(response.body); !object) {
                attachmentError_ = texts::kBadServerReply;
            } else if (const QString text = extractedText(*object).trimmed(); text.isEmpty()) {
                attachmentError_ = texts::kEmptyExtractedText;
            } else {
                resumeText_ = text;
                resumeFileName_ = name;
                attachmentStatus_ = texts::kResumeAttached;
            }
        } catch (...) {
            attachmentError_ = texts::kErrorPrefix + exceptionText(std::current_exception());
        }
    }
    attachmentBusy_ = false;
    notify();
}

QCoro::Task<> InterviewViewModel::attachResumePdfPath(QString path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) co_return;
    if (!QFileInfo::exists(trimmed)) {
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

    std::exception_ptr failure;
    HttpTextResponse response;
    try {
        auto request = services_.promptSources->extractJobText(address);
        response = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    jobUrl_ = address;
    try {
        if (failure) std::rethrow_exception(failure);
        if (response.status != 200) {
            attachmentError_ = texts::kJobFailedPrefix + QString::number(response.status) +
                               QLatin1Char(')') + excerptSuffix(response.body, kErrorExcerptChars);
            jobText_.clear();
        } else if (const auto object = decodeObject(response.body); !object) {
            attachmentError_ = texts::kBadServerReply;
            jobText_.clear();
        } else {
            jobText_ = extractedText(*object).trimmed();
            attachmentStatus_ = texts::kJobAttached;
        }
    } catch (...) {
        jobText_.clear();
        attachmentError_ = texts::kErrorPrefix + exceptionText(std::current_exception());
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
