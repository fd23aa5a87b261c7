#pragma once

#include "app/platform/hotkeys/global_hotkeys.h"
#include "app/platform/hotkeys/hotkey_grabber.h"

#include <QStringList>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace tarvex::test {

// Records what it was asked and refuses what a test says the system would; a press runs the
// handler of the registered hotkey with that combination, as the system would deliver it.
class RecordingGlobalHotkeys final : public GlobalHotkeys {
public:
    void unregisterAll() override {
        journal << QStringLiteral("unregisterAll");
        if (failUnregister) throw std::runtime_error("unregister refused");
        live.clear();
    }
    void registerHotKey(const HotKey& hotKey, Handler onPressed) override {
        journal << QStringLiteral("register %1").arg(combination(hotKey));
        if (refuse && refuse(hotKey)) throw std::runtime_error("taken by another program");
        for (const auto& [identifier, entry] : live)
            if (combination(entry.first) == combination(hotKey))
                throw std::runtime_error("taken by this program");
        live[hotKey.identifier] = {hotKey, std::move(onPressed)};
    }
    void unregisterHotKey(const HotKey& hotKey) override {
        journal << QStringLiteral("unregister %1").arg(combination(hotKey));
        if (failUnregister) throw std::runtime_error("unregister refused");
        live.erase(hotKey.identifier);
    }

    // "ctrl+shift+0x7000b": the modifiers as the hotkey lists them, then the usage.
    static QString combination(const HotKey& hotKey) {
        QStringList parts;
        for (HotKeyModifier m : hotKey.modifiers) {
            switch (m) {
                case HotKeyModifier::control:
                    parts << "ctrl";
                    break;
                case HotKeyModifier::shift:
                    parts << "shift";
                    break;
                case HotKeyModifier::alt:
                    parts << "alt";
                    break;
                case HotKeyModifier::meta:
                    parts << "meta";
                    break;
            }
        }
        parts << QStringLiteral("0x%1").arg(hotKey.usbHidUsage, 0, 16);
        return parts.join('+');
    }
    // Presses a combination; false when nothing of ours holds it.
    bool press(const QString& combo) {
        for (auto& [identifier, entry] : live) {
            if (combination(entry.first) == combo) {
                if (entry.second) entry.second();
                return true;
            }
        }
        return false;
    }
    QStringList combinations() const {
        QStringList out;
        for (const auto& [identifier, entry] : live) out << combination(entry.first);
        out.sort();
        return out;
    }

    QStringList journal;
    std::function<bool(const HotKey&)> refuse;
    bool failUnregister = false;
    std::map<QString, std::pair<HotKey, Handler>> live;
};

// The system side of NativeHotkeyFacility: records grabs; a native event of type "test" whose
// message is an int reports that id pressed.
class FakeHotkeyGrabber final : public HotkeyGrabber {
public:
    std::string grab(int id, const KeyChord& chord) override {
        if (refuseWith.count(chord.usbHidUsage)) return refuseWith.at(chord.usbHidUsage);
        grabbed[id] = chord;
        return {};
    }
    void ungrab(int id) override {
        grabbed.erase(id);
        ungrabbed.push_back(id);
    }
    std::optional<int> pressedHotkey(std::string_view eventType, void* message) override {
        if (eventType != "test" || !message) return std::nullopt;
        const int id = *static_cast<int*>(message);
        if (!grabbed.count(id)) return std::nullopt;
        return id;
    }

    std::map<int, KeyChord> grabbed;
    std::vector<int> ungrabbed;
    std::map<std::uint32_t, std::string> refuseWith;
};

}  // namespace tarvex::test
