#include "window_kind.h"

namespace tarvex {

QString windowKindName(WindowKind kind) {
    return QString::fromLatin1(descriptor(kind).name);
}

std::optional<WindowKind> windowKindFromName(const QString& name) {
    for (const WindowKindDescriptor& d : kWindowKindTable)
        if (name == QLatin1String(d.name)) return d.kind;
    return std::nullopt;
}

QString windowKindTitleKey(WindowKind kind) {
    return QString::fromLatin1(descriptor(kind).titleKey);
}

}  // namespace tarvex
