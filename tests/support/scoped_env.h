#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tarvex::test {

// Sets (or unsets, with nullptr) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        had_ = qEnvironmentVariableIsSet(name);
        old_ = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// An environment of the test's own, for code that reads variables through a lookup function
// (AppConfig) rather than from the process. A value set later is seen by lookups made before.
class FakeEnvironment {
public:
    void set(const QString& name, const QString& value) { (*values_)[name] = value; }
    // Reads this environment; usable after the FakeEnvironment itself is gone.
    std::function<QString(const QString& name)> lookup() const {
        return [values = values_](const QString& name) { return values->value(name); };
    }

private:
    std::shared_ptr<QHash<QString, QString>> values_ = std::make_shared<QHash<QString, QString>>();
};

}  // namespace tarvex::test
