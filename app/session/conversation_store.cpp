#include "app/session/conversation_store.h"

#include <algorithm>

namespace tarvex {

std::optional<qint64> InMemoryConversationStore::add(const Conversation& conversation) {
    const qint64 id = nextId_++;
    conversations_.push_back(conversation.copyWith({.id = id}));
    if (conversations_.size() > size_t(kMaxKept))
        conversations_.erase(conversations_.begin(), conversations_.end() - kMaxKept);
    return id;
}

std::vector<ConversationSummary> InMemoryConversationStore::list() {
    std::vector<ConversationSummary> out;
    for (auto it = conversations_.rbegin(); it != conversations_.rend(); ++it)
        out.push_back(it->summary());
    return out;
}

std::optional<Conversation> InMemoryConversationStore::open(qint64 id) {
    for (const Conversation& c : conversations_)
        if (c.id() == id) return c;
    return std::nullopt;
}

bool InMemoryConversationStore::remove(qint64 id) {
    const auto before = conversations_.size();
    std::erase_if(conversations_, [id](const Conversation& c) { return c.id() == id; });
    return conversations_.size() != before;
}

bool InMemoryConversationStore::removeAll() {
    conversations_.clear();
    return true;
}

}  // namespace tarvex
