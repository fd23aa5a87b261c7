#pragma once

#include "app/session/conversation.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarvex {

// Where stopped interviews are kept on this machine: the newest kMaxKept, each with the id the
// store gave it. Nothing of it leaves the machine. UI thread only.
class ConversationStore {
public:
    static constexpr int kMaxKept = 100;

    virtual ~ConversationStore() = default;

    // Stores the conversation (its id is ignored) and drops the oldest beyond kMaxKept; the new
    // id, or nothing when it could not be written.
    virtual std::optional<qint64> add(const Conversation& conversation) = 0;
    // Newest first.
    virtual std::vector<ConversationSummary> list() = 0;
    virtual std::optional<Conversation> open(qint64 id) = 0;
    // Whether a conversation of that id was there and is gone now.
    virtual bool remove(qint64 id) = 0;
    // Whether the store is empty now.
    virtual bool removeAll() = 0;
    // The damaged file this store found and put aside, where it now is; empty when none.
    virtual QString setAsideFile() const = 0;
};

// The store in memory, for tests and for a machine where no file can be kept.
class InMemoryConversationStore : public ConversationStore {
public:
    std::optional<qint64> add(const Conversation& conversation) override;
    std::vector<ConversationSummary> list() override;
    std::optional<Conversation> open(qint64 id) override;
    bool remove(qint64 id) override;
    bool removeAll() override;
    QString setAsideFile() const override { return {}; }

    // Oldest first, as stored.
    const std::vector<Conversation>& conversations() const { return conversations_; }

private:
    std::vector<Conversation> conversations_;
    qint64 nextId_ = 1;
};

}  // namespace tarvex
