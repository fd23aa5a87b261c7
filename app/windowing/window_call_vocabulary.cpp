#include "window_call_vocabulary.h"

#include <QLocale>

#include <cmath>

namespace tarvex::calls {

QString textArgument(const Value& argument) {
    switch (argument.type()) {
        case Value::Type::Null:
            return {};
        case Value::Type::String:
            return argument.toString();
        case Value::Type::Bool:
            return argument.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Value::Type::Int32:
        case Value::Type::Int64:
            return QString::number(argument.toInt64());
        case Value::Type::Double: {
            const double d = argument.toDouble();
            QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
            // A whole double keeps its fraction, as its sender printed it ("3.0").
            if (std::isfinite(d) && !text.contains(QLatin1Char('.')) &&
                !text.contains(QLatin1Char('e')))
                text += QStringLiteral(".0");
            return text;
        }
        case Value::Type::Bytes:
        case Value::Type::List:
        case Value::Type::Map:
            break;
    }
    return argument.debugString();
}

bool boolArgument(const Value& argument) {
    if (argument.isBool()) return argument.toBool();
    return argument.isString() && argument.toString() == QLatin1String("true");
}

std::optional<double> numberArgument(const Value& argument) {
    switch (argument.type()) {
        case Value::Type::Int32:
        case Value::Type::Int64:
            return double(argument.toInt64());
        case Value::Type::Double:
            return argument.toDouble();
        default:
            break;
    }
    bool ok = false;
    const double value = textArgument(argument).trimmed().toDouble(&ok);
    // "nan" and "inf" parse, but are no rate or volume anyone meant.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace tarvex::calls
