#pragma once

#include "app/platform/secrets/secret_store.h"

#include <QHash>

namespace tarvex {

// A secret store that lives in memory; for tests and for tools that must not
// touch the user's credential store.
class InMemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<bool> write(QString key, QString value) override {
        if (failWrites) co_return false;
        values.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override {
        values.remove(key);
        co_return true;
    }

    QHash<QString, QString> values;
    bool failWrites = false;
    int reads = 0;
};

}  // namespace tarvex
