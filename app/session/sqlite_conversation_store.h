#pragma once

#include "app/session/conversation_store.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tarvex {

// The conversations in one SQLite file (through Qt SQL) in a folder of their own, both readable
// by the owner only. Nothing is created until the first conversation is added. A file SQLite
// cannot read is renamed to "<file>.corrupt-<time>" and a new, empty one is started; the rename
// is logged and reported by setAsideFile(). UI thread only.
class SqliteConversationStore : public ConversationStore {
public:
    static constexpr char kFileName[] = "conversations.sqlite";

    // `clock` names the set-aside file; the current local time when empty.
    explicit SqliteConversationStore(QString folder, std::function<QDateTime()> clock = {});
    ~SqliteConversationStore() override;
    SqliteConversationStore(const SqliteConversationStore&) = delete;
    SqliteConversationStore& operator=(const SqliteConversationStore&) = delete;

    // <data dir>/tarvex/conversations, where <data dir> is TARVEX_DATA_DIR when set, else
    // TARVEX_CONFIG_DIR (a run with a folder of its own keeps its conversations there too), else
    // the platform's per-user data folder ($XDG_DATA_HOME or ~/.local/share, %APPDATA%).
    static QString defaultFolder();

    QString filePath() const;

    std::optional<qint64> add(const Conversation& conversation) override;
    std::vector<ConversationSummary> list() override;
    std::optional<Conversation> open(qint64 id) override;
    bool remove(qint64 id) override;
    bool removeAll() override;
    QString setAsideFile() const override { return setAsideFile_; }

private:
    // Opens the file (creating it only when `create`); false when there is none or it cannot be
    // used even after a fresh start.
    bool ensureOpen(bool create);
    // A file SQLite cannot read is damaged; one that cannot be opened at all (no driver, no
    // access) is left as it is.
    enum class Opened { ok, damaged, unusable };
    Opened openAndCheck();
    void close();
    void setAside(const QString& reason);
    void invalidate() { summaries_.reset(); }

    QString folder_;
    std::function<QDateTime()> clock_;
    QString connection_;
    bool open_ = false;
    QString setAsideFile_;
    std::optional<std::vector<ConversationSummary>> summaries_;
};

}  // namespace tarvex
