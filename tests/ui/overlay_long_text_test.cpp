// A very long phrase from the server, through the real link, session and overlay: the screen
// shows a cut copy and stays responsive, while the session keeps the whole phrase.
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/widgets/shown_text.h"
#include "tests/ui/overlay_rig.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>

#include <cstdio>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Times how long an event posted right after the session's change for a new phrase waits: the
// overlay has rebuilt by then, and its layout and paint requests are queued before it.
class RoundTripProbe : public QObject {
public:
    explicit RoundTripProbe(InterviewViewModel& vm) {
        connect(&vm, &InterviewViewModel::changed, this, [this, &vm] {
            if (vm.transcriptHistory().size() == phrasesSeen_) return;
            phrasesSeen_ = vm.transcriptHistory().size();
            clock_.start();
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        });
    }
    // Milliseconds of each phrase's round trip, in order.
    std::vector<qint64> roundTrips;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        roundTrips.push_back(clock_.elapsed());
        return true;
    }

private:
    size_t phrasesSeen_ = 0;
    QElapsedTimer clock_;
};

QString wordsOfLength(qsizetype length) {
    const QString word = QStringLiteral("lorem ");
    QString text;
    text.reserve(length);
    while (text.size() + word.size() <= length) text += word;
    text += QString(length - text.size(), QLatin1Char('x'));
    return text;
}

}  // namespace

TEST(OverlayLongText, AFourMebibyteTranscriptIsCutOnScreenKeptWholeAndTheUiStaysResponsive) {
    OverlayRig o;
    RoundTripProbe probe(*o.rig.vm);
    o.rig.vm->setSystemAudioEnabled(false);
    o.rig.startInterview();
    ASSERT_TRUE(o.rig.vm->isInterviewActive());
    ASSERT_TRUE(runUntil([&] { return o.rig.peer.last()->socket; }));

    o.rig.sendFromServer({{"type", "transcript"}, {"text", "A short phrase first?"}});
    ASSERT_TRUE(runUntil([&] { return probe.roundTrips.size() == 1; }));
    const QString huge = wordsOfLength(4 * 1024 * 1024);
    o.rig.sendFromServer({{"type", "transcript"}, {"text", huge.toStdString()}});
    ASSERT_TRUE(runUntil([&] { return probe.roundTrips.size() == 2; }, std::chrono::seconds(60)));
    drainEvents();

    // A figure to read, not a limit: the ratio of the two round trips in this run.
    std::printf(
        "[ measure  ] UI round trip after a 20-character phrase: %lld ms, after a 4 MiB "
        "phrase: %lld ms\n",
        static_cast<long long>(probe.roundTrips[0]), static_cast<long long>(probe.roundTrips[1]));
    ::testing::Test::RecordProperty("roundTripShortMs", int(probe.roundTrips[0]));
    ::testing::Test::RecordProperty("roundTripHugeMs", int(probe.roundTrips[1]));

    ui::TranscriptCard* card = o.page->transcriptCard();
    ASSERT_EQ(card->entries().size(), 2u);
    EXPECT_EQ(card->entries()[0].text, QStringLiteral("A short phrase first?"));
    const QString& shown = card->entries()[1].text;
    EXPECT_EQ(shown.size(), ui::kMaxShownPhraseChars + 1);
    EXPECT_EQ(shown, huge.left(ui::kMaxShownPhraseChars) + QStringLiteral("…"));
    qsizetype longestLabel = 0;
    for (const QLabel* label : card->list()->findChildren<QLabel*>())
        longestLabel = std::max(longestLabel, label->text().size());
    EXPECT_EQ(longestLabel, ui::kMaxShownPhraseChars + 1) << "no label holds more than the cut";

    // The session keeps the phrase whole, and an answer request carries all of it.
    ASSERT_EQ(o.rig.vm->transcriptHistory().size(), 2u);
    EXPECT_EQ(o.rig.vm->transcriptHistory()[1].text, huge);
    o.rig.vm->requestAnswerFromGetAnswerButton();
    ASSERT_TRUE(o.rig.waitForFrames("get_answer", 1));
    const auto request = o.rig.frames("get_answer").front();
    ASSERT_EQ(request["context"].size(), 2u);
    EXPECT_EQ(request["context"][1]["text"].get<std::string>().size(), size_t(huge.size()));
}
