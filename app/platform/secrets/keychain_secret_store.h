#pragma once

#include "app/platform/secrets/secret_store.h"

#include <memory>

namespace tarvex {

class PreferencesStore;

// Keeps secrets in the operating system's credential store (Windows Credential
// Manager, the Secret Service on Linux). Where no credential store answers, it
// falls back to the preferences file, limited to its owner, and says so once.
class KeychainSecretStore final : public SecretStore {
public:
    KeychainSecretStore(QString service, std::shared_ptr<PreferencesStore> fallback);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    void noteFallback(const QString& reason);

    QString service_;
    std::shared_ptr<PreferencesStore> fallback_;
    bool fallbackNoted_ = false;
};

}  // namespace tarvex
