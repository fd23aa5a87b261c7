#pragma once

#include "app/localization/translations/translation_table.h"

// One table per UI language, each in its own source file. Russian and English
// are complete; the others hold only the keys they translate.
namespace tarvex::translations {

TranslationTable russianTable();
TranslationTable englishTable();
TranslationTable germanTable();
TranslationTable frenchTable();
TranslationTable spanishTable();
TranslationTable italianTable();
TranslationTable portugueseTable();
TranslationTable dutchTable();
TranslationTable polishTable();
TranslationTable swedishTable();
TranslationTable danishTable();
TranslationTable finnishTable();
TranslationTable czechTable();
TranslationTable romanianTable();
TranslationTable hungarianTable();
TranslationTable ukrainianTable();
TranslationTable norwegianTable();
TranslationTable thaiTable();
TranslationTable japaneseTable();
TranslationTable koreanTable();
TranslationTable chineseTable();
TranslationTable arabicTable();
TranslationTable turkishTable();
TranslationTable hindiTable();
TranslationTable vietnameseTable();
TranslationTable indonesianTable();

}  // namespace tarvex::translations
