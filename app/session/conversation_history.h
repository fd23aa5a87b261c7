#pragma once

#include "app/session/conversation_store.h"

#include <memory>
#include <optional>

namespace tarvex {

class PreferencesStore;

// The user's choice whether stopped interviews are kept (on unless turned off), over the store
// that keeps them. With keeping off nothing is written. UI thread only.
class ConversationHistory {
public:
    static constexpr char kKeepKey[] = "conversations.keep";

    ConversationHistory(ConversationStore& store, std::shared_ptr<PreferencesStore> preferences);

    bool keeping() const;
    // Whether the choice was written.
    bool setKeeping(bool keep);
    // Stores a stopped interview unless keeping is off or it is empty; its id when stored.
    std::optional<qint64> keep(const Conversation& conversation);

    ConversationStore& store() const { return store_; }

private:
    ConversationStore& store_;
    std::shared_ptr<PreferencesStore> preferences_;
};

}  // namespace tarvex
