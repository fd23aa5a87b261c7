#include "hotkey_binding.h"

#include "app/preferences/hid_key_labels.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;

// The member as text, the way a scripting language prints it: strings as they
// are, scalars in their JSON form; an absent member is the empty text. An array or object never
// reads as a usage or "true", so it is not written out: dumping recurses once per level.
QString memberText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_structured()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Decimal, or hexadecimal after "0x", with an optional sign; 0 when neither.
qint64 parseUsage(const QString& raw) {
    QString text = raw.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        // toLongLong would take a sign or a second prefix here too.
        const bool plainHex =
            !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c.isDigit() ||
                       (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
            });
        if (plainHex) value = digits.toLongLong(&ok, 16);
    } else {
        const bool plainDecimal =
            !text.isEmpty() &&
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        if (plainDecimal) value = text.toLongLong(&ok, 10);
    }
    if (!ok) return 0;
    return negative ? -value : value;
}

qint64 usageMember(const Json& object) {
    const auto it = object.find("usbHidUsage");
    if (it != object.end() && it->is_number_integer()) {
        if (it->is_number_unsigned() &&
            it->get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return 0;
        return it->get<qint64>();
    }
    return parseUsage(memberText(object, "usbHidUsage"));
}

bool modifierMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    return memberText(object, key) == QLatin1String("true");
}

Json toJsonValue(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null:
            return nullptr;
        case Value::Type::Bool:
            return v.toBool();
        case Value::Type::Int32:
        case Value::Type::Int64:
            return v.toInt64();
        case Value::Type::Double:
            return v.toDouble();
        case Value::Type::String:
            return v.toString().toStdString();
        default:
            return v.debugString().toStdString();
    }
}

}  // namespace

nlohmann::ordered_json HotkeyBinding::toJson() const {
    Json j = Json::object();
    j["usbHidUsage"] = usbHidUsage;
    j["ctrl"] = ctrl;
    j["shift"] = shift;
    j["alt"] = alt;
    j["meta"] = meta;
    return j;
}

std::optional<HotkeyBinding> HotkeyBinding::fromJson(const nlohmann::ordered_json& value) {
    if (!value.is_object()) return std::nullopt;
    HotkeyBinding b;
    b.usbHidUsage = usageMember(value);
    if (b.usbHidUsage <= 0) return std::nullopt;
    b.ctrl = modifierMember(value, "ctrl");
    b.shift = modifierMember(value, "shift");
    b.alt = modifierMember(value, "alt");
    b.meta = modifierMember(value, "meta");
    return b;
}

std::optional<HotkeyBinding> HotkeyBinding::fromValue(const Value& value) {
    if (!value.isMap()) return std::nullopt;
    Json object = Json::object();
    for (const auto& [key, member] : value.toMap()) object[key.toStdString()] = toJsonValue(member);
    return fromJson(object);
}

QString HotkeyBinding::displayString() const {
    QStringList parts;
    if (ctrl) parts << QStringLiteral("Ctrl");
    if (shift) parts << QStringLiteral("Shift");
    if (alt) parts << QStringLiteral("Alt");
    if (meta) parts << QStringLiteral("Win");
    QString key = hidKeyLabel(usbHidUsage);
    key = key.remove(QStringLiteral("Key ")).trimmed();
    parts << (key.isEmpty() ? QStringLiteral("Key") : key);
    return parts.join(QLatin1Char('+'));
}

QList<HotKeyModifier> HotkeyBinding::toModifiers() const {
    QList<HotKeyModifier> modifiers;
    if (ctrl) modifiers << HotKeyModifier::control;
    if (shift) modifiers << HotKeyModifier::shift;
    if (alt) modifiers << HotKeyModifier::alt;
    if (meta) modifiers << HotKeyModifier::meta;
    return modifiers;
}

HotKey HotkeyBinding::toHotKey() const {
    HotKey key;
    key.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    key.usbHidUsage = usbHidUsage;
    key.modifiers = toModifiers();
    key.scope = HotKeyScope::system;
    return key;
}

}  // namespace tarvex
