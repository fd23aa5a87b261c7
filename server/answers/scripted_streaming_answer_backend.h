#pragma once

#include "server/answers/answer_backend.h"

#include <chrono>

namespace tarvex::server {

// How a scripted answer streams: its first piece after `firstPiece`, then one every `interval`.
struct ScriptedStreamPace {
    std::chrono::milliseconds firstPiece{300};
    std::chrono::milliseconds interval{50};
};

// Benchmarks and tests only (tarvex-server --scripted-backends --scripted-answer-stream): writes
// the same answer to every question a word at a time at a set pace, naming the last line asked
// about as the question, as a streaming answer service would.
class ScriptedStreamingAnswerBackend final : public AnswerBackend {
public:
    static constexpr const char* kResponse =
        "This scripted answer arrives word by word, so its first words can be shown while the "
        "rest of it is still being written.";
    static constexpr const char* kAnsweredBy = "scripted-stream";

    explicit ScriptedStreamingAnswerBackend(ScriptedStreamPace pace) : pace_(pace) {}

    HintAnswer answer(const AnswerRequestData& request) override;
    NamedAnswer streamAnswer(const AnswerRequestData& request,
                             const AnswerProgress& progress) override;

private:
    ScriptedStreamPace pace_;
};

}  // namespace tarvex::server
