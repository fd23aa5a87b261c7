#include "app/session/conversation_history.h"

#include "app/platform/preferences/preferences_store.h"

namespace tarvex {

ConversationHistory::ConversationHistory(ConversationStore& store,
                                         std::shared_ptr<PreferencesStore> preferences)
    : store_(store), preferences_(std::move(preferences)) {}

bool ConversationHistory::keeping() const {
    if (!preferences_) return true;
    return preferences_->getBool(QLatin1String(kKeepKey)).value_or(true);
}

bool ConversationHistory::setKeeping(bool keep) {
    return preferences_ && preferences_->setBool(QLatin1String(kKeepKey), keep);
}

std::optional<qint64> ConversationHistory::keep(const Conversation& conversation) {
    if (!keeping() || conversation.isEmpty()) return std::nullopt;
    return store_.add(conversation);
}

}  // namespace tarvex
