#include "keychain_secret_store.h"

#include "app/platform/preferences/preferences_store.h"

#include <QDebug>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace tarvex {

namespace {

// The job deletes itself once finished; we only read it inside the finished signal's turn.
template <typename Job>
QCoro::Task<std::pair<QKeychain::Error, QString>> runJob(Job* job) {
    job->setAutoDelete(true);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
        co_return std::pair{job->error(),
                            job->error() == QKeychain::NoError ? job->textData() : QString()};
    } else {
        co_return std::pair{job->error(), job->errorString()};
    }
}

bool storeUnavailable(QKeychain::Error e) {
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
           e == QKeychain::OtherError || e == QKeychain::AccessDenied;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service,
                                         std::shared_ptr<PreferencesStore> fallback)
    : service_(std::move(service)), fallback_(std::move(fallback)) {}

void KeychainSecretStore::noteFallback(const QString& reason) {
    if (fallbackNoted_) return;
    fallbackNoted_ = true;
    qInfo().noquote() << "[secret_store] no credential store available:" << reason
                      << "- keeping secrets in the owner-only file" << fallback_->filePath();
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    auto [error, text] = co_await runJob(job);
    if (error == QKeychain::NoError) co_return text;
    if (storeUnavailable(error)) noteFallback(QStringLiteral("error %1").arg(int(error)));
    // Not in the credential store: a value kept by the fallback still counts.
    co_return fallback_->getString(key);
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    auto [error, message] = co_await runJob(job);
    if (error == QKeychain::NoError) {
        // A copy left by an earlier fallback must not outlive the move to the credential store.
        if (fallback_->contains(key)) fallback_->remove(key);
        co_return true;
    }
    noteFallback(message);
    if (!fallback_->restrictToOwner()) {
        qWarning()
            << "[secret_store] cannot limit the preferences file to its owner; secret not stored";
        co_return false;
    }
    co_return fallback_->setString(key, value);
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    auto [error, message] = co_await runJob(job);
    const bool keychainOk = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    if (!keychainOk && storeUnavailable(error)) noteFallback(message);
    bool fileOk = true;
    if (fallback_->contains(key)) fileOk = fallback_->remove(key);
    co_return (keychainOk || storeUnavailable(error)) && fileOk;
}

}  // namespace tarvex
