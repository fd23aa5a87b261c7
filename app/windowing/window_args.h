#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <array>
#include <optional>

namespace tarvex {

// The kinds of top-level windows, in index order.
enum class WindowKind {
    main,
    settings,
    history,
    answer,
    voiceSettings,
    ttsSettings,
    hotkeysSettings,
    profile,
    promptSources,
};

inline constexpr std::array<WindowKind, 9> kAllWindowKinds = {
    WindowKind::main,
    WindowKind::settings,
    WindowKind::history,
    WindowKind::answer,
    WindowKind::voiceSettings,
    WindowKind::ttsSettings,
    WindowKind::hotkeysSettings,
    WindowKind::profile,
    WindowKind::promptSources,
};

// The kind's name on the wire ("main", "voiceSettings", ...).
QString windowKindName(WindowKind kind);
// Exact, case-sensitive match of a name.
std::optional<WindowKind> windowKindFromName(const QString& name);
// Translation key of the kind's window title.
QString windowKindTitleKey(WindowKind kind);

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
