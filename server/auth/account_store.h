#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace tarvex::server {

// User accounts in a SQLite database, with Argon2id password hashes.
//
// Names are trimmed and must be 1-64 ASCII letters, digits, '.', '_', '-' or
// '@'; they are case-sensitive. Passwords must be 8-1024 bytes of UTF-8 and are
// used exactly as given. The database file is kept owner-only (0600).
//
// One store may be shared between threads: the connection is serialised by
// SQLite and each call prepares its own statement.
class AccountStore {
public:
    static constexpr int kMaxNameLength = 64;
    static constexpr int kMinPasswordBytes = 8;
    static constexpr int kMaxPasswordBytes = 1024;

    // Throws std::runtime_error when the database cannot be opened or set up.
    explicit AccountStore(QString sqlitePath);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // False for an invalid name or password, or a name that is already taken.
    // Throws std::runtime_error if hashing or the database fails.
    bool createAccount(QString name, QString password);

    // True only for an existing account and its password. Unknown names cost
    // as much as wrong passwords, so timing does not reveal which names exist.
    bool verify(QString name, QString password) const;

    bool exists(QString name) const;

    // Removes the account; false when there is none. Its tokens stop working at once.
    bool deleteAccount(QString name);

    // Gives the account a new token generation, so every token issued before stops working at
    // its next use; false when there is no such account.
    bool revokeTokens(QString name);

    // The generation tokens of this account must carry, or nothing when it does not exist. A new
    // account starts at a random generation, so tokens of a deleted account of the same name
    // never fit; accounts from before generations existed start at 0, which tokens without one
    // carry. Reads the database on every call: revocation by another process counts at once.
    std::optional<qint64> tokenGeneration(QString name) const;

    // The trimmed name when it is acceptable as an account name.
    static std::optional<QString> normalizeName(const QString& name);

    // How many password hashes `verify` has checked; every call checks exactly one
    // (or none for an overlong password), whether or not the name exists.
    std::size_t hashChecks() const { return hashChecks_; }

private:
    std::optional<std::string> storedHash(const QString& name) const;
    void addTokenGenerationColumn();

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    QString path_;
    std::unique_ptr<sqlite3, Closer> db_;
    mutable std::atomic<std::size_t> hashChecks_ = 0;
};

}  // namespace tarvex::server
