#pragma once

// The hint engine's fixed wording, in English and Russian: headings and the answer-structure
// advice for each kind of question.

#include "server/answers/hint_question.h"

#include <QStringView>

#include <array>

namespace tarvex::server::hint {

struct Phrases {
    QStringView disclosure;
    QStringView noQuestion;
    QStringView resumeHeading;
    QStringView jobHeading;
    QStringView adviceWithoutQuestion;
    QStringView adviceWithoutResume;
    QStringView adviceWithoutMatch;
};

const Phrases& phrasesFor(Lang lang);

struct Advice {
    std::array<QStringView, 4> steps;  // unused entries are empty
    QStringView oneLine;
};

Advice adviceFor(Kind kind, Lang lang);

}  // namespace tarvex::server::hint
