#include "app/platform/tts/qt_speech_synthesizer.h"

#include <gtest/gtest.h>

using namespace tarvex;

namespace {

// Normal pace stays normal, and the ends of the allowed range reach the ends of
// QTextToSpeech's scale, so the whole slider is audible.
TEST(QtSpeechRate, MapsTheProgramsRangeOntoQtsScale) {
    const std::pair<double, double> cases[] = {
        {0.5, 0.0}, {0.2, -1.0}, {1.2, 1.0}, {0.35, -0.5}, {0.85, 0.5}, {0.0, -1.0}, {3.0, 1.0},
    };
    for (const auto& [rate, expected] : cases) {
        EXPECT_NEAR(qtSpeechRate(rate), expected, 1e-9) << "rate " << rate;
    }
}

}  // namespace
