#include "keychain_secret_store.h"

#include "app/platform/preferences/preferences_store.h"
#include "app/support/log_categories.h"

#include <QDebug>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace tarvex {

namespace {

using Status = KeychainResult::Status;

Status statusOf(QKeychain::Error e) {
    switch (e) {
        case QKeychain::NoError:
            return Status::ok;
        case QKeychain::EntryNotFound:
            return Status::notFound;
        // Without a session bus QtKeychain answers OtherError at once, so it counts as no store.
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
        case QKeychain::OtherError:
            return Status::unreachable;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
        case QKeychain::CouldNotDeleteEntry:
            break;
    }
    return Status::refused;
}

// The job deletes itself once finished; we only read it inside the finished signal's turn.
template <typename Job>
QCoro::Task<KeychainResult> runJob(Job* job) {
    job->setAutoDelete(true);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    KeychainResult result{statusOf(job->error()), job->errorString()};
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
        if (result.status == Status::ok) result.text = job->textData();
    }
    co_return result;
}

class QtKeychainAccess final : public KeychainAccess {
public:
    explicit QtKeychainAccess(QString service) : service_(std::move(service)) {}

    QCoro::Task<KeychainResult> read(QString key) override {
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setKey(key);
        return runJob(job);
    }
    QCoro::Task<KeychainResult> write(QString key, QString value) override {
        auto* job = new QKeychain::WritePasswordJob(service_);
        job->setKey(key);
        job->setTextData(value);
        return runJob(job);
    }
    QCoro::Task<KeychainResult> remove(QString key) override {
        auto* job = new QKeychain::DeletePasswordJob(service_);
        job->setKey(key);
        return runJob(job);
    }

private:
    QString service_;
};

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service,
                                         std::shared_ptr<PreferencesStore> fallback,
                                         std::unique_ptr<KeychainAccess> access)
    : access_(access ? std::move(access) : std::make_unique<QtKeychainAccess>(std::move(service))),
      fallback_(std::move(fallback)) {}

KeychainSecretStore::~KeychainSecretStore() = default;

void KeychainSecretStore::noteFallback(const QString& reason) {
    if (fallbackNoted_) return;
    fallbackNoted_ = true;
    qCInfo(lcPlatform).noquote() << "[secret_store] no credential store available:" << reason
                                 << "- keeping secrets in the owner-only file"
                                 << fallback_->filePath();
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    // A file that holds a secret may have been made readable to others since it was written (a
    // copy, an older version, the user's umask on a restore): the start's first read tightens it.
    if (fallback_->contains(key) && !fallback_->restrictToOwner())
        qCWarning(lcPlatform).noquote()
            << "[secret_store] cannot limit the preferences file to its owner:"
            << fallback_->filePath();
    const KeychainResult result = co_await access_->read(key);
    if (result.status == Status::ok) co_return result.text;
    if (result.status == Status::unreachable) noteFallback(result.text);
    // Not in the credential store: a value kept by the fallback still counts.
    co_return fallback_->getString(key);
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
    const KeychainResult result = co_await access_->write(key, value);
    if (result.status == Status::ok) {
        // A copy left by an earlier fallback must not outlive the move to the credential store.
        if (fallback_->contains(key)) fallback_->remove(key);
        co_return true;
    }
    if (result.status != Status::unreachable) {
        qCWarning(lcPlatform).noquote()
            << "[secret_store] the credential store refused the secret:" << result.text;
        co_return false;
    }
    noteFallback(result.text);
    if (!fallback_->restrictToOwner()) {
        qCWarning(lcPlatform)
            << "[secret_store] cannot limit the preferences file to its owner; secret not stored";
        co_return false;
    }
    co_return fallback_->setString(key, value);
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key) {
    const KeychainResult result = co_await access_->remove(key);
    const bool keychainOk = result.status == Status::ok || result.status == Status::notFound;
    const bool unreachable = result.status == Status::unreachable;
    if (unreachable) noteFallback(result.text);
    bool fileOk = true;
    if (fallback_->contains(key)) fileOk = fallback_->remove(key);
    co_return (keychainOk || unreachable) && fileOk;
}

}  // namespace tarvex
