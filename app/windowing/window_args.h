#pragma once

#include "app/windowing/window_kind.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace tarvex {

// What a window is created with.
class WindowArgs {
public:
    WindowArgs() = default;
    WindowArgs(WindowKind kind, std::optional<QString> mainWindowId,
               nlohmann::ordered_json payload = nlohmann::ordered_json::object());

    WindowKind kind() const { return kind_; }
    const std::optional<QString>& mainWindowId() const { return mainWindowId_; }
    const nlohmann::ordered_json& payload() const { return payload_; }

    WindowArgs copyWith(std::optional<WindowKind> kind = std::nullopt,
                        std::optional<std::optional<QString>> mainWindowId = std::nullopt,
                        std::optional<nlohmann::ordered_json> payload = std::nullopt) const;

    // JSON text with "kind", "mainWindowId" (text or null) and "payload", in that order.
    QString encode() const;
    // Never fails: anything unreadable gives the main kind, no id, empty payload.
    static WindowArgs parse(const QString& text);

    friend bool operator==(const WindowArgs&, const WindowArgs&) = default;

private:
    WindowKind kind_ = WindowKind::main;
    std::optional<QString> mainWindowId_;
    nlohmann::ordered_json payload_ = nlohmann::ordered_json::object();
};

}  // namespace tarvex
