#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex {

class Value;
using ValueList = std::vector<Value>;

// A string-keyed map that keeps insertion order, like the maps that cross the
// native channels and the inter-window calls.
class ValueMap {
public:
    using Entry = std::pair<QString, Value>;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);

    bool contains(const QString& key) const;
    // nullptr when the key is absent.
    const Value* find(const QString& key) const;
    // Inserts or replaces; a replaced key keeps its position.
    void insert(const QString& key, Value value);
    bool remove(const QString& key);
    std::size_t size() const;
    bool empty() const;

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    friend bool operator==(const ValueMap& a, const ValueMap& b);

private:
    std::vector<Entry> entries_;
};

// A typed value as carried by channels and inter-window calls: null, bool,
// 32-bit and 64-bit integers (kept distinct), double, string, bytes, list and
// map. Copies are deep, so a value handed to another window shares nothing.
class Value {
public:
    enum class Type { Null, Bool, Int32, Int64, Double, String, Bytes, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(int32_t i) : data_(i) {}
    Value(int64_t i) : data_(i) {}
    Value(double d) : data_(d) {}
    Value(const QString& s) : data_(s) {}
    Value(const char* s) : data_(QString::fromUtf8(s)) {}
    Value(const QByteArray& b) : data_(b) {}
    Value(ValueList l) : data_(std::move(l)) {}
    Value(ValueMap m) : data_(std::move(m)) {}

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt32() const { return type() == Type::Int32; }
    bool isInt64() const { return type() == Type::Int64; }
    bool isDouble() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Accessors return the stored value when the type matches, else the fallback.
    bool toBool(bool fallback = false) const;
    int32_t toInt32(int32_t fallback = 0) const;
    int64_t toInt64(int64_t fallback = 0) const;  // also widens an int32
    double toDouble(double fallback = 0) const;
    QString toString(const QString& fallback = {}) const;
    QByteArray toBytes() const;
    const ValueList& toList() const;
    const ValueMap& toMap() const;

    // Human-readable form for log lines and test failure messages.
    QString debugString() const;

    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

private:
    std::variant<std::monostate, bool, int32_t, int64_t, double, QString, QByteArray, ValueList,
                 ValueMap>
        data_;
};

// Defined once Value is complete: clang instantiates the vector's members where they are used.
inline std::size_t ValueMap::size() const {
    return entries_.size();
}
inline bool ValueMap::empty() const {
    return entries_.empty();
}

}  // namespace tarvex
