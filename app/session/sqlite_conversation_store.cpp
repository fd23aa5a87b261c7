#include "app/session/sqlite_conversation_store.h"

#include "app/session/session_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

namespace tarvex {

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void logFailure(const QString& what, const QSqlError& error) {
    qCWarning(lcSession).noquote()
        << QStringLiteral("[conversations] %1 failed: %2").arg(what, error.text());
}

ConversationSummary summaryFromRow(const QSqlQuery& q) {
    return ConversationSummary(
        q.value(0).toLongLong(), QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs),
        QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs), q.value(3).toString());
}

}  // namespace

SqliteConversationStore::SqliteConversationStore(QString folder, std::function<QDateTime()> clock)
    : folder_(std::move(folder)),
      clock_(std::move(clock)),
      connection_(QStringLiteral("conversations-") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
}

SqliteConversationStore::~SqliteConversationStore() {
    close();
}

QString SqliteConversationStore::defaultFolder() {
    QString base = qEnvironmentVariable("TARVEX_DATA_DIR").trimmed();
    if (base.isEmpty()) base = qEnvironmentVariable("TARVEX_CONFIG_DIR").trimmed();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("tarvex/conversations"));
}

QString SqliteConversationStore::filePath() const {
    return QDir(folder_).filePath(QLatin1String(kFileName));
}

void SqliteConversationStore::close() {
    if (QSqlDatabase::contains(connection_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    open_ = false;
}

SqliteConversationStore::Opened SqliteConversationStore::openAndCheck() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(filePath());
    if (!db.open()) {
        logFailure(QStringLiteral("opening %1").arg(filePath()), db.lastError());
        return Opened::unusable;
    }
    QSqlQuery q(db);
    // SQLite reads the file only now: a file that is no database, or one cut short, fails here.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() ||
        q.value(0).toString() != QLatin1String("ok")) {
        const QString detail =
            q.lastError().isValid() ? q.lastError().text() : q.value(0).toString();
        qCWarning(lcSession).noquote()
            << QStringLiteral("[conversations] %1 is damaged: %2").arg(filePath(), detail);
        return Opened::damaged;
    }
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS conversations ("
                               "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "started_at TEXT NOT NULL, ended_at TEXT NOT NULL, "
                               "first_question TEXT NOT NULL, body TEXT NOT NULL)"))) {
        logFailure(QStringLiteral("creating the table"), q.lastError());
        return Opened::unusable;
    }
    return Opened::ok;
}

void SqliteConversationStore::setAside(const QString& reason) {
    close();
    const QString stamp = clock_().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = filePath() + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = filePath() + QStringLiteral(".corrupt-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(filePath(), aside)) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("[conversations] putting %1 aside failed").arg(filePath());
        return;
    }
    // A journal left by the damaged file must not be rolled into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = filePath() + QLatin1String(suffix);
        if (QFileInfo::exists(side)) QFile::rename(side, aside + QLatin1String(suffix));
    }
    setAsideFile_ = aside;
    qCWarning(lcSession).noquote()
        << QStringLiteral("[conversations] %1; kept as %2, starting a new list").arg(reason, aside);
}

bool SqliteConversationStore::ensureOpen(bool create) {
    if (open_) return true;
    if (!create && !QFileInfo::exists(filePath())) return false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("[conversations] no SQLite driver; conversations are not kept");
        return false;
    }
    if (!QDir().mkpath(folder_)) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("[conversations] creating %1 failed").arg(folder_);
        return false;
    }
    QFile::setPermissions(folder_, kOwnerFolder);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Made here, owner-only, so that SQLite never creates it with the default mode; its
        // journals take the file's mode.
        QFile file(filePath());
        if (!file.exists() && file.open(QIODevice::WriteOnly)) file.close();
        QFile::setPermissions(filePath(), kOwnerFile);
        const Opened opened = openAndCheck();
        if (opened == Opened::ok) {
            open_ = true;
            return true;
        }
        if (attempt > 0 || opened == Opened::unusable) break;
        setAside(QStringLiteral("the saved conversations could not be read"));
    }
    close();
    return false;
}

std::optional<qint64> SqliteConversationStore::add(const Conversation& conversation) {
    if (!ensureOpen(true)) return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(connection_);
    const ConversationSummary summary = conversation.summary();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT INTO conversations (started_at, ended_at, first_question, "
                       "body) VALUES (?, ?, ?, ?)"));
    q.addBindValue(summary.startedAt().toString(Qt::ISODateWithMs));
    q.addBindValue(summary.endedAt().toString(Qt::ISODateWithMs));
    q.addBindValue(summary.firstQuestion());
    q.addBindValue(QString::fromStdString(conversation.toJson().dump(
        -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
    if (!q.exec()) {
        logFailure(QStringLiteral("storing a conversation"), q.lastError());
        db.rollback();
        return std::nullopt;
    }
    const qint64 id = q.lastInsertId().toLongLong();
    QSqlQuery trim(db);
    trim.prepare(
        QStringLiteral("DELETE FROM conversations WHERE id NOT IN "
                       "(SELECT id FROM conversations ORDER BY id DESC LIMIT ?)"));
    trim.addBindValue(kMaxKept);
    if (!trim.exec()) logFailure(QStringLiteral("dropping old conversations"), trim.lastError());
    invalidate();
    if (!db.commit()) {
        logFailure(QStringLiteral("storing a conversation"), db.lastError());
        return std::nullopt;
    }
    return id;
}

std::vector<ConversationSummary> SqliteConversationStore::list() {
    if (summaries_) return *summaries_;
    std::vector<ConversationSummary> out;
    if (!ensureOpen(false)) {
        // A file that cannot be used is not tried again at every look; the next add tries.
        if (QFileInfo::exists(filePath())) summaries_ = out;
        return out;
    }
    QSqlQuery q(QSqlDatabase::database(connection_));
    if (!q.exec(QStringLiteral("SELECT id, started_at, ended_at, first_question FROM "
                               "conversations ORDER BY id DESC"))) {
        logFailure(QStringLiteral("listing conversations"), q.lastError());
        return out;
    }
    while (q.next()) out.push_back(summaryFromRow(q));
    summaries_ = out;
    return out;
}

std::optional<Conversation> SqliteConversationStore::open(qint64 id) {
    if (!ensureOpen(false)) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("SELECT body FROM conversations WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        logFailure(QStringLiteral("reading a conversation"), q.lastError());
        return std::nullopt;
    }
    if (!q.next()) return std::nullopt;
    const auto body =
        nlohmann::ordered_json::parse(q.value(0).toString().toStdString(), nullptr, false);
    const auto record = Conversation::tryFromJson(body);
    if (!record) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("[conversations] conversation %1 is unreadable").arg(id);
        return std::nullopt;
    }
    return record->copyWith({.id = id});
}

bool SqliteConversationStore::remove(qint64 id) {
    if (!ensureOpen(false)) return false;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("DELETE FROM conversations WHERE id = ?"));
    q.addBindValue(id);
    invalidate();
    if (!q.exec()) {
        logFailure(QStringLiteral("deleting a conversation"), q.lastError());
        return false;
    }
    return q.numRowsAffected() > 0;
}

bool SqliteConversationStore::removeAll() {
    if (!ensureOpen(false)) return true;
    QSqlQuery q(QSqlDatabase::database(connection_));
    invalidate();
    if (!q.exec(QStringLiteral("DELETE FROM conversations"))) {
        logFailure(QStringLiteral("deleting all conversations"), q.lastError());
        return false;
    }
    // The deleted text must not linger in free pages of the file.
    if (!q.exec(QStringLiteral("VACUUM"))) logFailure(QStringLiteral("compacting"), q.lastError());
    return true;
}

}  // namespace tarvex
