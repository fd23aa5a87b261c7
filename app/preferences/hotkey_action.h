#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tarvex {

// The hotkeys whose combination the user can change, in the order of every
// list, loop and snapshot.
enum class HotkeyAction { toggleOverlay, smartCapture, getAnswer, dictationToggle };

inline constexpr std::array<HotkeyAction, 4> kAllHotkeyActions = {
    HotkeyAction::toggleOverlay,
    HotkeyAction::smartCapture,
    HotkeyAction::getAnswer,
    HotkeyAction::dictationToggle,
};

// The name as spelled in preference keys, snapshots and inter-window calls.
QString hotkeyActionName(HotkeyAction action);
// Exact, case-sensitive match of a name.
std::optional<HotkeyAction> hotkeyActionFromName(const QString& name);

}  // namespace tarvex
