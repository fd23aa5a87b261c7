#pragma once

#include "app/platform/hotkeys/hot_key.h"

#include <functional>

namespace tarvex {

// System-wide hotkeys of the process. Operations throw std::runtime_error when the system
// refuses; callers decide what to ignore. Handlers run on the UI thread, from the event loop.
class GlobalHotkeys {
public:
    using Handler = std::function<void()>;

    virtual ~GlobalHotkeys() = default;
    // Releases every hotkey this process registered.
    virtual void unregisterAll() = 0;
    // Fails when the combination is taken, by another program or by another hotkey of ours, or
    // when the key has no code on this platform.
    virtual void registerHotKey(const HotKey& hotKey, Handler onPressed) = 0;
    // Releases the hotkey registered under the same identifier.
    virtual void unregisterHotKey(const HotKey& hotKey) = 0;
};

}  // namespace tarvex
