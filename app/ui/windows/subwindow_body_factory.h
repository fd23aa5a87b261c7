#pragma once

#include "app/ui/windows/subwindow_body.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <type_traits>

namespace tarvex::ui {

using SubwindowBodyFactory = std::function<SubwindowBody*(const SubwindowBodyContext& context)>;

// One subwindow kind's screen.
struct SubwindowBodyEntry {
    WindowKind kind = WindowKind::main;
    SubwindowBody* (*make)(const SubwindowBodyContext& context) = nullptr;
};

// Every subwindow kind's screen.
std::span<const SubwindowBodyEntry> subwindowBodies();

// The first subwindow kind without a screen in the table (or with one but no way to make it);
// nothing when the table is complete. The compiler checks the kinds only: with the sanitizers on,
// GCC does not take a function's address as a constant, so a missing maker is found at start-up.
constexpr std::optional<WindowKind> kindWithoutBody(std::span<const SubwindowBodyEntry> table) {
    for (WindowKind kind : kSubwindowKinds) {
        bool found = false;
        for (const SubwindowBodyEntry& entry : table)
            if (entry.kind == kind && (std::is_constant_evaluated() || entry.make)) found = true;
        if (!found) return kind;
    }
    return std::nullopt;
}

// What is wrong with the table, for the start-up log; empty when every subwindow kind has a
// screen.
QString bodyTableProblem(std::span<const SubwindowBodyEntry> table);

// The screen for a kind: each subwindow kind has its own body; `main` gets an empty one.
SubwindowBody* bodyFor(const SubwindowBodyContext& context);

}  // namespace tarvex::ui
