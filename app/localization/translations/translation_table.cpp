#include "translation_table.h"

#include <QLatin1String>

namespace tarvex {

std::optional<QStringView> findTranslation(TranslationTable table, QStringView key) {
    // At most a few dozen entries per table: a plain scan is as fast as any index.
    for (const TranslationEntry& entry : table) {
        if (key == QLatin1String(entry.key.data(), static_cast<qsizetype>(entry.key.size())))
            return QStringView(entry.text.data(), static_cast<qsizetype>(entry.text.size()));
    }
    return std::nullopt;
}

}  // namespace tarvex
