#include "server/auth/account_store.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::server {
namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

[[noreturn]] void fail(const std::string& what, const QString& path, const char* detail) {
    std::string message = what + ": " + QFile::encodeName(path).toStdString();
    if (detail && *detail) message += " (" + std::string(detail) + ")";
    throw std::runtime_error(message);
}

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw std::runtime_error(std::string("account database error: ") + sqlite3_errmsg(db));
    }
    return Statement(stmt);
}

void bindText(sqlite3_stmt* stmt, int index, const QByteArray& text) {
    sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// SQLite creates its files 0644 and gives journals the database's mode, so the
// database is created (or tightened) to 0600 before SQLite opens it.
void makeOwnerOnlyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) fail("cannot open account database", path, std::strerror(errno));
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ((st.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0);
    const int err = errno;
    ::close(fd);
    if (!ok) fail("cannot make account database owner-only", path, std::strerror(err));
}

bool validPassword(const QByteArray& utf8) {
    return utf8.size() >= AccountStore::kMinPasswordBytes &&
           utf8.size() <= AccountStore::kMaxPasswordBytes;
}

// Random, positive and exact in any JSON number (below 2^53), never 0.
qint64 newTokenGeneration() {
    quint64 value = 0;
    randombytes_buf(&value, sizeof value);
    return static_cast<qint64>(value % ((quint64(1) << 53) - 1)) + 1;
}

std::string hashPassword(const QByteArray& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(
            hash, password.constData(), static_cast<unsigned long long>(password.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("cannot hash password (out of memory)");
    return std::string(hash);
}

// A hash of a random password with the same parameters, verified against when
// the account is unknown so that case costs the same as a wrong password.
const std::string& dummyHash() {
    static const std::string hash = [] {
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        const QByteArray password =
            QByteArray(reinterpret_cast<const char*>(random), sizeof random).toBase64();
        return hashPassword(password);
    }();
    return hash;
}

bool passwordMatches(const std::string& hash, const QByteArray& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.constData(),
                                    static_cast<unsigned long long>(password.size())) == 0;
}

}  // namespace

void AccountStore::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

AccountStore::AccountStore(QString sqlitePath) : path_(std::move(sqlitePath)) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    if (path_.isEmpty()) throw std::runtime_error("account database path is not set");
    makeOwnerOnlyFile(path_);

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        QFile::encodeName(path_).constData(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK)
        fail("cannot open account database", path_, raw ? sqlite3_errmsg(raw) : nullptr);
    sqlite3_extended_result_codes(db_.get(), 1);
    sqlite3_busy_timeout(db_.get(), 5000);

    // Preparing is also where a file that is not a database is discovered.
    sqlite3_stmt* create = nullptr;
    const char* schema =
        "CREATE TABLE IF NOT EXISTS accounts("
        "name TEXT PRIMARY KEY, password_hash TEXT NOT NULL, created_at INTEGER)";
    if (sqlite3_prepare_v2(db_.get(), schema, -1, &create, nullptr) != SQLITE_OK) {
        sqlite3_finalize(create);
        fail("cannot set up account database", path_, sqlite3_errmsg(db_.get()));
    }
    const Statement owned(create);
    if (sqlite3_step(create) != SQLITE_DONE)
        fail("cannot set up account database", path_, sqlite3_errmsg(db_.get()));
    addTokenGenerationColumn();
}

// Databases from before token generations get the column, every existing account at 0. Another
// process may be setting up the same new file at this moment (two `--create-user` runs): the
// check and the change are one write transaction, so the second one finds the column.
void AccountStore::addTokenGenerationColumn() {
    const auto run = [this](const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &error) == SQLITE_OK) return;
        const std::string detail = error ? error : sqlite3_errmsg(db_.get());
        sqlite3_free(error);
        fail("cannot set up account database", path_, detail.c_str());
    };
    run("BEGIN IMMEDIATE");
    try {
        bool present = false;
        {
            Statement columns = prepare(db_.get(), "PRAGMA table_info(accounts)");
            while (!present && sqlite3_step(columns.get()) == SQLITE_ROW) {
                const auto* name =
                    reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1));
                present = name && std::strcmp(name, "token_generation") == 0;
            }
        }
        if (!present)
            run("ALTER TABLE accounts ADD COLUMN token_generation INTEGER NOT NULL DEFAULT 0");
        run("COMMIT");
    } catch (...) {
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

AccountStore::~AccountStore() = default;

std::optional<QString> AccountStore::normalizeName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxNameLength) return std::nullopt;
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-' || u == '@';
        if (!ok) return std::nullopt;
    }
    return trimmed;
}

std::optional<std::string> AccountStore::storedHash(const QString& name) const {
    Statement select = prepare(db_.get(), "SELECT password_hash FROM accounts WHERE name = ?1");
    bindText(select.get(), 1, name.toUtf8());
    const int rc = sqlite3_step(select.get());
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW)
        throw std::runtime_error(std::string("account database error: ") +
                                 sqlite3_errmsg(db_.get()));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
    if (!text) return std::nullopt;
    return std::string(text);
}

bool AccountStore::createAccount(QString name, QString password) {
    const std::optional<QString> normalized = normalizeName(name);
    const QByteArray secret = password.toUtf8();
    if (!normalized || !validPassword(secret)) return false;
    // Saves a hash for the common duplicate; the primary key still decides races.
    if (storedHash(*normalized)) return false;

    const std::string hash = hashPassword(secret);
    Statement insert = prepare(db_.get(),
                               "INSERT INTO accounts(name, password_hash, created_at, "
                               "token_generation) VALUES(?1, ?2, ?3, ?4)");
    bindText(insert.get(), 1, normalized->toUtf8());
    bindText(insert.get(), 2, QByteArray::fromStdString(hash));
    sqlite3_bind_int64(insert.get(), 3, QDateTime::currentSecsSinceEpoch());
    sqlite3_bind_int64(insert.get(), 4, newTokenGeneration());
    const int rc = sqlite3_step(insert.get());
    if (rc == SQLITE_DONE) return true;
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) return false;
    throw std::runtime_error(std::string("account database error: ") + sqlite3_errmsg(db_.get()));
}

bool AccountStore::verify(QString name, QString password) const {
    const QByteArray secret = password.toUtf8();
    // Overlong input is refused before hashing so it cannot be used to burn CPU.
    if (secret.size() > kMaxPasswordBytes) return false;
    const std::optional<QString> normalized = normalizeName(name);
    const std::optional<std::string> hash = normalized ? storedHash(*normalized) : std::nullopt;
    if (!hash) {
        ++hashChecks_;
        passwordMatches(dummyHash(), secret);
        return false;
    }
    ++hashChecks_;
    return passwordMatches(*hash, secret);
}

bool AccountStore::exists(QString name) const {
    const std::optional<QString> normalized = normalizeName(name);
    return normalized && storedHash(*normalized).has_value();
}

bool AccountStore::deleteAccount(QString name) {
    const std::optional<QString> normalized = normalizeName(name);
    if (!normalized) return false;
    Statement remove = prepare(db_.get(), "DELETE FROM accounts WHERE name = ?1");
    bindText(remove.get(), 1, normalized->toUtf8());
    if (sqlite3_step(remove.get()) != SQLITE_DONE)
        throw std::runtime_error(std::string("account database error: ") +
                                 sqlite3_errmsg(db_.get()));
    return sqlite3_changes(db_.get()) > 0;
}

bool AccountStore::revokeTokens(QString name) {
    const std::optional<QString> normalized = normalizeName(name);
    if (!normalized) return false;
    const std::optional<qint64> current = tokenGeneration(*normalized);
    if (!current) return false;
    qint64 next = newTokenGeneration();
    while (next == *current) next = newTokenGeneration();
    Statement update =
        prepare(db_.get(), "UPDATE accounts SET token_generation = ?2 WHERE name = ?1");
    bindText(update.get(), 1, normalized->toUtf8());
    sqlite3_bind_int64(update.get(), 2, next);
    if (sqlite3_step(update.get()) != SQLITE_DONE)
        throw std::runtime_error(std::string("account database error: ") +
                                 sqlite3_errmsg(db_.get()));
    return sqlite3_changes(db_.get()) > 0;
}

std::optional<qint64> AccountStore::tokenGeneration(QString name) const {
    const std::optional<QString> normalized = normalizeName(name);
    if (!normalized) return std::nullopt;
    Statement select = prepare(db_.get(), "SELECT token_generation FROM accounts WHERE name = ?1");
    bindText(select.get(), 1, normalized->toUtf8());
    const int rc = sqlite3_step(select.get());
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW)
        throw std::runtime_error(std::string("account database error: ") +
                                 sqlite3_errmsg(db_.get()));
    return static_cast<qint64>(sqlite3_column_int64(select.get(), 0));
}

}  // namespace tarvex::server
