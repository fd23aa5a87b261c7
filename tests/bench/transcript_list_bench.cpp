// One new phrase in the overlay's transcript list, laid out and painted, with the list at 10 and
// at 200 lines (its limit) of up to 4000 characters each. Only the new line is measured, so the
// two figures should stay close: a list that lays out every line again grows with its length.
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/widgets/shown_text.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <deque>
#include <memory>

using namespace tarvex::ui;

namespace {

QString phrase(int i) {
    // Lengths vary, so that a shifted list changes every line's height.
    const QString words = QStringLiteral("lorem ipsum dolor sit amet ");
    return words.repeated(int(kMaxShownPhraseChars) / int(words.size()) * (1 + i % 7) / 7) +
           QString::number(i);
}

void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void NewPhraseInTheList(benchmark::State& state) {
    const int lines = int(state.range(0));
    auto card = std::make_unique<TranscriptCard>();
    card->resize(340, 400);
    card->show();
    std::deque<TranscriptEntry> list;
    int next = 0;
    const auto add = [&] {
        list.push_back({next % 2 ? QStringLiteral("candidate") : QStringLiteral("interviewer"),
                        QStringLiteral("10:00:00"), phrase(next)});
        ++next;
        while (int(list.size()) > lines) list.pop_front();
        card->setEntries(std::vector<TranscriptEntry>(list.begin(), list.end()));
        drain();
    };
    while (int(list.size()) < lines) add();
    for (auto _ : state) add();
}
BENCHMARK(NewPhraseInTheList)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
