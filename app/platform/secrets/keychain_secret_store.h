#pragma once

#include "app/platform/secrets/secret_store.h"

#include <memory>

namespace tarvex {

class PreferencesStore;

// One credential-store operation's outcome.
struct KeychainResult {
    enum class Status {
        ok,
        notFound,
        // No credential store answers (none installed, no session bus): the fallback takes over.
        unreachable,
        // A credential store answered and refused (access denied, a failed write).
        refused,
    };
    Status status = Status::ok;
    // The secret for a successful read, otherwise the store's error message.
    QString text;
};

// The operating system's credential store, one operation at a time.
class KeychainAccess {
public:
    virtual ~KeychainAccess() = default;
    virtual QCoro::Task<KeychainResult> read(QString key) = 0;
    virtual QCoro::Task<KeychainResult> write(QString key, QString value) = 0;
    virtual QCoro::Task<KeychainResult> remove(QString key) = 0;
};

// Keeps secrets in the operating system's credential store (Windows Credential
// Manager, the Secret Service on Linux). Where no credential store answers, it
// falls back to the preferences file, limited to its owner, and says so once. A
// store that answers and refuses a write is a failure, not a reason to write the
// secret into the file.
class KeychainSecretStore final : public SecretStore {
public:
    // Without `access`, the system's credential store through QtKeychain.
    KeychainSecretStore(QString service, std::shared_ptr<PreferencesStore> fallback,
                        std::unique_ptr<KeychainAccess> access = nullptr);
    ~KeychainSecretStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    void noteFallback(const QString& reason);

    std::unique_ptr<KeychainAccess> access_;
    std::shared_ptr<PreferencesStore> fallback_;
    bool fallbackNoted_ = false;
};

}  // namespace tarvex
