#pragma once

// Reading the request: which question was asked, of what kind, in which language, and whether
// the user wants it brief.

#include "server/answers/hint_engine.h"

#include <QString>

#include <utility>
#include <vector>

namespace tarvex::server::hint {

enum class Lang { English, Russian };
enum class Kind { Behavioural, Motivation, StrengthsWeaknesses, Salary, Technical, General };

// The interviewer's last run of lines (or, with none, the last line of anyone), cleaned and
// clipped from its start; empty when nothing was said yet.
QString extractQuestion(const std::vector<std::pair<QString, QString>>& lines);

Kind classify(const QString& question);

bool asksForBrevity(const QString& prompt);

// The language of the fixed phrases: the requested one, or for "auto" the script most of the
// question (else the prompt, else the résumé) is written in.
Lang chooseLanguage(const AnswerContext& context, const QString& question);

}  // namespace tarvex::server::hint
