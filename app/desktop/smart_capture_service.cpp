#include "app/desktop/smart_capture_service.h"

#include "app/desktop/subwindow_actions.h"
#include "app/platform/region_capture/region_capture.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/session/interview_texts.h"
#include "app/session/interview_view_model.h"
#include "app/support/best_effort.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/support/try_await.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <stdexcept>

namespace tarvex {

namespace texts = interview_texts;

namespace {

void removeFile(const QString& path) {
    if (path.isEmpty() || !QFile::exists(path)) return;
    if (!QFile::remove(path))
        qCWarning(lcDesktop).noquote() << "[smart_capture] could not delete " + path;
}

// The whole file; throws when it is missing or unreadable.
QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    return file.readAll();
}

}  // namespace

SmartCaptureService::SmartCaptureService(RegionCapture& capture, WindowManager& mainWindow,
                                         std::function<QString()> newUuid, QString temporaryFolder,
                                         QObject* parent)
    : QObject(parent),
      capture_(capture),
      mainWindow_(mainWindow),
      newUuid_(std::move(newUuid)),
      temporaryFolder_(temporaryFolder.isEmpty() ? QDir::tempPath() : std::move(temporaryFolder)) {}

QString SmartCaptureService::temporaryPath() const {
    const QString name = QStringLiteral("tarvex_capture_") + newUuid_() + QStringLiteral(".png");
    return QDir::toNativeSeparators(QDir(temporaryFolder_).filePath(name));
}

void SmartCaptureService::setStatus(InterviewViewModel* session, const QString& status) {
    if (session) session->setStatusMessage(status);
}

void SmartCaptureService::showAgain() {
    try {
        mainWindow_.show();
        mainWindow_.focus();
    } catch (...) {
        qCDebug(lcDesktop).noquote() << "[smart_capture] showing the overlay failed: " +
                                            exceptionText(std::current_exception());
    }
}

QCoro::Task<> SmartCaptureService::captureRegionAndRequestAnswer(SubwindowActions* windows,
                                                                 InterviewViewModel* model) {
    QPointer<SmartCaptureService> self(this);
    QPointer<InterviewViewModel> session(model);
    if (!session || session->isAnswerLoading()) co_return;
    if (running_) {
        qCDebug(lcDesktop) << "[smart_capture] a capture is already running; this one is ignored";
        co_return;
    }
    running_ = true;
    // Cleared on every way out of the run, also when the service is gone by then.
    struct RunningFlag {
        QPointer<SmartCaptureService> service;
        ~RunningFlag() {
            if (service) service->running_ = false;
        }
    };
    const RunningFlag runningFlag{self};
    const QString temporary = temporaryPath();

    const bool wasVisible =
        bestEffort(
            "smart_capture.visible", [this] { return mainWindow_.isVisible(); }, lcDesktop)
            .value_or(false);
    if (wasVisible) {
        try {
            mainWindow_.hide();
        } catch (...) {
            qCDebug(lcDesktop).noquote() << "[smart_capture] hiding the overlay failed: " +
                                                exceptionText(std::current_exception());
        }
    }

    TryResult<std::optional<QString>> captured =
        co_await tryAwait(capture_.captureRegion(temporary));
    if (!self) {
        removeFile(temporary);
        co_return;
    }
    if (!captured.ok()) {
        qCDebug(lcDesktop).noquote()
            << "[smart_capture] capture failed: " + exceptionText(captured.error);
        setStatus(session, texts::kSmartCaptureFailed);
        if (wasVisible) showAgain();
        // A capture that failed half-way may have left part of a file.
        removeFile(temporary);
        co_return;
    }
    if (wasVisible) showAgain();

    const QString imagePath = captured.value->has_value() ? captured.value->value() : temporary;
    if (imagePath.trimmed().isEmpty()) {
        removeFile(temporary);
        co_return;
    }

    std::exception_ptr failure;
    try {
        const QByteArray png = readWholeFile(imagePath);
        if (!png.isEmpty()) {
            if (windows) co_await windows->openAnswer();
            if (!session) throw std::runtime_error("the session is gone");
            co_await session->handleInterviewSmartCaptureHotkeyCtrlE(png);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCDebug(lcDesktop).noquote()
            << "[smart_capture] read/send failed: " + exceptionText(failure);
        if (self) setStatus(session, texts::kSmartCaptureSendFailed);
    }
    removeFile(imagePath);
    if (imagePath != temporary) removeFile(temporary);
}

}  // namespace tarvex
