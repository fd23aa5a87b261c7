#include "window_args.h"

#include "common/json_limits.h"

namespace tarvex {

namespace {

// The text form of a JSON member, as a scripting language would print it.
QString jsonText(const nlohmann::ordered_json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

std::optional<QString> nonBlank(const QString& s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

}  // namespace

WindowArgs::WindowArgs(WindowKind kind, std::optional<QString> mainWindowId,
                       nlohmann::ordered_json payload)
    : kind_(kind), mainWindowId_(std::move(mainWindowId)), payload_(std::move(payload)) {
    if (!payload_.is_object()) payload_ = nlohmann::ordered_json::object();
}

WindowArgs WindowArgs::copyWith(std::optional<WindowKind> kind,
                                std::optional<std::optional<QString>> mainWindowId,
                                std::optional<nlohmann::ordered_json> payload) const {
    return WindowArgs(kind.value_or(kind_), mainWindowId.value_or(mainWindowId_),
                      payload.value_or(payload_));
}

QString WindowArgs::encode() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["kind"] = descriptor(kind_).name;
    j["mainWindowId"] =
        mainWindowId_ ? nlohmann::ordered_json(mainWindowId_->toStdString()) : nullptr;
    j["payload"] = payload_;
    return QString::fromStdString(j.dump());
}

WindowArgs WindowArgs::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    const std::string utf8 = trimmed.toStdString();
    // The payload is copied and printed, both recursing once per level: a deep one is refused.
    if (!jsonNestingWithin(utf8)) return {};
    try {
        const auto j = nlohmann::ordered_json::parse(utf8);
        if (!j.is_object()) return {};

        WindowKind kind = WindowKind::main;
        if (auto it = j.find("kind"); it != j.end() && !it->is_null()) {
            kind = windowKindFromName(jsonText(*it)).value_or(WindowKind::main);
        }

        std::optional<QString> id;
        if (auto it = j.find("mainWindowId"); it != j.end() && !it->is_null()) {
            if (it->is_number_unsigned())
                id = QString::number(it->get<std::uint64_t>());
            else if (it->is_number_integer())
                id = QString::number(it->get<std::int64_t>());
            else
                id = nonBlank(jsonText(*it));
        }

        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        if (auto it = j.find("payload"); it != j.end() && it->is_object()) payload = *it;

        return WindowArgs(kind, id, payload);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tarvex
