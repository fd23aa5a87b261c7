#pragma once

#include <QStringView>

#include <optional>
#include <span>
#include <string_view>

namespace tarvex {

// One text of the catalogue. Keys are ASCII; texts are UTF-16 so they become
// QStrings without decoding.
struct TranslationEntry {
    std::string_view key;
    std::u16string_view text;
};

// A language's texts; constant data, never owned.
using TranslationTable = std::span<const TranslationEntry>;

// Checked at compile time for every table: a repeated key would silently hide
// its second text.
constexpr bool hasUniqueKeys(TranslationTable table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if (table[i].key == table[j].key) return false;
        }
    }
    return true;
}

// The text of the key in the table, if the table has it.
std::optional<QStringView> findTranslation(TranslationTable table, QStringView key);

}  // namespace tarvex
