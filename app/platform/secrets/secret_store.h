#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tarvex {

// Where secrets (the bearer token) are kept. Values are never logged.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Whether the value was stored.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

}  // namespace tarvex
