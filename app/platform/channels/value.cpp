#include "value.h"

#include <QStringList>

#include <algorithm>

namespace tarvex {

ValueMap::ValueMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) insert(e.first, e.second);
}

bool ValueMap::contains(const QString& key) const {
    return find(key) != nullptr;
}

const Value* ValueMap::find(const QString& key) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

void ValueMap::insert(const QString& key, Value value) {
    for (auto& e : entries_) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(key, std::move(value));
}

bool ValueMap::remove(const QString& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool operator==(const ValueMap& a, const ValueMap& b) {
    return a.entries_ == b.entries_;
}

bool Value::toBool(bool fallback) const {
    return isBool() ? std::get<bool>(data_) : fallback;
}

int32_t Value::toInt32(int32_t fallback) const {
    return isInt32() ? std::get<int32_t>(data_) : fallback;
}

int64_t Value::toInt64(int64_t fallback) const {
    if (isInt64()) return std::get<int64_t>(data_);
    if (isInt32()) return std::get<int32_t>(data_);
    return fallback;
}

double Value::toDouble(double fallback) const {
    return isDouble() ? std::get<double>(data_) : fallback;
}

QString Value::toString(const QString& fallback) const {
    return isString() ? std::get<QString>(data_) : fallback;
}

QByteArray Value::toBytes() const {
    return isBytes() ? std::get<QByteArray>(data_) : QByteArray();
}

const ValueList& Value::toList() const {
    static const ValueList empty;
    return isList() ? std::get<ValueList>(data_) : empty;
}

const ValueMap& Value::toMap() const {
    static const ValueMap empty;
    return isMap() ? std::get<ValueMap>(data_) : empty;
}

QString Value::debugString() const {
    switch (type()) {
        case Type::Null:
            return QStringLiteral("null");
        case Type::Bool:
            return toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Type::Int32:
            return QString::number(toInt32());
        case Type::Int64:
            return QString::number(toInt64()) + QLatin1Char('L');
        case Type::Double:
            return QString::number(toDouble());
        case Type::String:
            return QLatin1Char('"') + toString() + QLatin1Char('"');
        case Type::Bytes:
            return QStringLiteral("<%1 bytes>").arg(toBytes().size());
        case Type::List: {
            QStringList parts;
            for (const auto& v : toList()) parts << v.debugString();
            return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        case Type::Map: {
            QStringList parts;
            for (const auto& [k, v] : toMap()) parts << k + QStringLiteral(": ") + v.debugString();
            return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
    }
    return {};
}

}  // namespace tarvex
