// The program as a user meets it during an interview, on a real X server against tarvex-server
// with its offline recogniser and the private PulseAudio session: the CPU it takes while both
// sources stream, how long after the end of a spoken sentence its line shows in the overlay, and
// how long a click on "Get hint" takes to show the loading state and then the answer.
//
// Every benchmark runs its scenario once (the figures are counters; the time column is the
// scenario's own manual time). Settings through the environment:
//   TARVEX_BENCH_STREAM_SECONDS  how long to measure CPU while streaming (default 60)
//   TARVEX_BENCH_SETTLE_SECONDS  how long the interview runs before that (default 2); past
//                                three minutes the unused speech engine has been let go
//   TARVEX_BENCH_SENTENCES       how many sentences to time (default 12)
//   TARVEX_BENCH_ANSWERS         how many get-hint clicks to time (default 3)
//   TARVEX_BENCH_ANSWER_STREAM   FIRST_MS,EVERY_MS: instead of the above, the server's scripted
//                                backends stream each answer at that pace, and the get-hint
//                                click is timed to the first words painted in the answer window
//   TARVEX_BENCH_FIRST_WORDS     how many of those clicks to time (default 12)
#include "app/preferences/voice_settings_store.h"
#include "app/session/interview_view_model.h"
#include "app/ui/overlay/get_answer_button.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/windows/answer_window.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/ui/windows/subwindow_title_row.h"
#include "server/answers/scripted_streaming_answer_backend.h"
#include "tests/e2e/in_process_program.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;
using namespace std::chrono_literals;

namespace {

int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Lets the program run without the benchmark polling: an idle event loop for the given time.
void idle(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double rank = p * double(values.size() - 1);
    const auto low = size_t(rank);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

// Notes the moment a control receives the release of a click, and the first paint after a
// condition holds: "on screen" as near as a program can tell.
class ClickToPaint : public QObject {
public:
    explicit ClickToPaint(QWidget* target) : target_(target) { target_->installEventFilter(this); }
    ~ClickToPaint() override {
        if (target_) target_->removeEventFilter(this);
    }
    void arm(std::function<bool()> painted) {
        condition_ = std::move(painted);
        releasedAt_.reset();
        paintedAt_.reset();
        clock_.start();
    }
    std::optional<qint64> releasedAt() const { return releasedAt_; }
    std::optional<qint64> paintedAt() const { return paintedAt_; }
    qint64 now() const { return clock_.nsecsElapsed(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && !releasedAt_) releasedAt_ = now();
        if (event->type() == QEvent::Paint && releasedAt_ && !paintedAt_ && condition_ &&
            condition_())
            paintedAt_ = now();
        return false;
    }

private:
    QPointer<QWidget> target_;
    std::function<bool()> condition_;
    QElapsedTimer clock_;
    std::optional<qint64> releasedAt_;
    std::optional<qint64> paintedAt_;
};

QString speechFile(const QString& text, int index) {
    const QString wav = QDir::tempPath() + QStringLiteral("/tarvex-bench-%1.wav").arg(index);
    runTool(QStringLiteral("espeak-ng"),
            {QStringLiteral("-s"), QStringLiteral("150"), QStringLiteral("-w"), wav, text});
    return wav;
}

// Plays a file into a PulseAudio device and returns once the player has finished.
bool play(const QString& wav, const QString& device) {
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + device, wav});
    return player.waitForFinished(60000) && player.exitCode() == 0;
}

QString systemSink() {
    return qEnvironmentVariable("TARVEX_PULSE_SYSTEM_SINK", QStringLiteral("tarvex_system"));
}

QString answerStreamPace() {
    return qEnvironmentVariable("TARVEX_BENCH_ANSWER_STREAM").trimmed();
}

QStringList serverArguments() {
    const QString pace = answerStreamPace();
    if (pace.isEmpty()) return {};
    return {QStringLiteral("--scripted-backends"), QStringLiteral("--scripted-answer-stream"),
            pace};
}

// One signed-in program with a running interview, shared by the benchmarks in their order.
struct Rig {
    Rig() : server(serverArguments()) {
        InProcessProgramOptions options;
        options.apiUrl = server.url(QString());
        options.wsUrl = server.wsUrl();
        options.arguments << server.signInLink();
        options.waitForPrewarm = true;
        options.prepare = [](const std::shared_ptr<PreferencesStore>& preferences) {
            VoiceSettingsStore voice(preferences);
            await(voice.init());
            const QString mode = VoiceSettingsSnapshot::kInterviewMode;
            await(voice.writeSnapshot(VoiceSettingsSnapshot::preset(VoicePreset::fast, mode)));
        };
        program = std::make_unique<InProcessProgram>(options);
        page = program->overlay();
        runUntil([&] { return page->signInNotice()->isHidden(); }, 20s);
    }
    bool startInterview() {
        InProcessProgram::click(page->primaryButton());
        return runUntil([&] { return page->getAnswerButton()->isEnabled(); }, 30s);
    }

    TarvexServerProcess server;
    std::unique_ptr<InProcessProgram> program;
    ui::OverlayPage* page = nullptr;
};

Rig* rig = nullptr;

void InterviewStreamingCpu(benchmark::State& state) {
    const int seconds = setting("TARVEX_BENCH_STREAM_SECONDS", 60);
    for (auto _ : state) {
        if (!rig->page->getAnswerButton()->isEnabled() && !rig->startInterview()) {
            state.SkipWithError("the interview did not start");
            return;
        }
        // Past the start-up of both captures, or as long as asked.
        idle(std::chrono::seconds(setting("TARVEX_BENCH_SETTLE_SECONDS", 2)));
        const double before = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        idle(std::chrono::seconds(seconds));
        const double used = cpuSeconds() - before;
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        state.counters["cpu_percent_of_one_core"] = 100.0 * used / elapsed;
        state.counters["goal_percent"] = 1.0;
    }
}

void TranscriptLatency(benchmark::State& state) {
    static const char* const kSentences[] = {
        "Tell me about the last project you worked on.",
        "What was the hardest problem you solved there?",
        "How do you handle a disagreement with a colleague?",
        "Why do you want to work with us?",
        "Describe a time you had to learn something quickly.",
        "What would you improve in your current team?",
    };
    const int count = setting("TARVEX_BENCH_SENTENCES", 12);
    for (auto _ : state) {
        ui::TranscriptCard* card = rig->page->transcriptCard();
        std::vector<QString> files;
        for (int i = 0; i < int(std::size(kSentences)); ++i)
            files.push_back(speechFile(QString::fromUtf8(kSentences[i]), i));
        std::vector<double> seconds;
        int missed = 0;
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < count; ++i) {
            const size_t linesBefore = card->entries().size();
            const QString lastBefore = linesBefore ? card->entries().back().text : QString();
            if (!play(files[size_t(i) % files.size()], systemSink())) {
                state.SkipWithError("paplay failed");
                return;
            }
            QElapsedTimer sinceEnd;
            sinceEnd.start();
            const bool shown = runUntil(
                [&] {
                    const auto& entries = card->entries();
                    return entries.size() > linesBefore ||
                           (!entries.empty() && entries.back().text != lastBefore);
                },
                15s);
            if (shown)
                seconds.push_back(double(sinceEnd.nsecsElapsed()) / 1e9);
            else
                ++missed;
            idle(1500ms);  // the next sentence after a pause, as in a conversation
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        state.counters["p50_s"] = percentile(seconds, 0.5);
        state.counters["p95_s"] = percentile(seconds, 0.95);
        state.counters["sentences"] = double(count);
        state.counters["missed"] = double(missed);
        state.counters["goal_p50_s"] = 1.5;
    }
}

void GetHintClickToLoadingAndAnswer(benchmark::State& state) {
    const int rounds = setting("TARVEX_BENCH_ANSWERS", 3);
    for (auto _ : state) {
        ui::GetAnswerButton* button = rig->page->getAnswerButton();
        std::vector<double> toLoading;
        std::vector<double> toAnswer;
        QElapsedTimer total;
        total.start();
        for (int round = 0; round < rounds; ++round) {
            if (!runUntil([&] { return button->isEnabled() && !button->isLoading(); }, 60s)) {
                state.SkipWithError("get hint never became available");
                return;
            }
            // An answer window left open may cover the button; the user closes it first.
            if (ui::SubwindowRoot* answer = rig->program->root(WindowKind::answer);
                answer && answer->window()->isVisible()) {
                InProcessProgram::click(answer->titleRow()->closeButton());
                runUntil([&] { return !answer->window()->isVisible(); }, 10s);
            }
            ClickToPaint probe(button);
            probe.arm([button] { return button->isLoading(); });
            InProcessProgram::click(button);
            if (!runUntil([&] { return probe.paintedAt().has_value(); }, 10s) ||
                !probe.releasedAt()) {
                state.SkipWithError("the loading state never showed");
                return;
            }
            toLoading.push_back(double(*probe.paintedAt() - *probe.releasedAt()) / 1e6);
            const bool answered = runUntil(
                [&] {
                    ui::SubwindowRoot* answer = rig->program->root(WindowKind::answer);
                    return !button->isLoading() && answer && answer->window()->isVisible() &&
                           !answer->host().state().currentAnswer().isEmpty();
                },
                60s);
            if (!answered) {
                state.SkipWithError("no answer within a minute");
                return;
            }
            toAnswer.push_back(double(probe.now() - *probe.releasedAt()) / 1e9);
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        state.counters["click_to_loading_ms_p50"] = percentile(toLoading, 0.5);
        state.counters["click_to_loading_ms_max"] = percentile(toLoading, 1.0);
        state.counters["click_to_answer_s_p50"] = percentile(toAnswer, 0.5);
        state.counters["goal_loading_ms"] = 100;
    }
}

// The click's release on the button, and the first paint of the answer window's text once it
// shows words of the new answer.
class ClickToFirstWords : public QObject {
public:
    ClickToFirstWords(QWidget* button, ui::SubwindowBox* box) : button_(button), box_(box) {
        button_->installEventFilter(this);
        for (QWidget* w : box_->findChildren<QWidget*>()) w->installEventFilter(this);
        box_->installEventFilter(this);
        clock_.start();
    }
    ~ClickToFirstWords() override {
        if (button_) button_->removeEventFilter(this);
        if (box_) {
            for (QWidget* w : box_->findChildren<QWidget*>()) w->removeEventFilter(this);
            box_->removeEventFilter(this);
        }
    }
    std::optional<qint64> releasedAt() const { return releasedAt_; }
    std::optional<qint64> paintedAt() const { return paintedAt_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_ && event->type() == QEvent::MouseButtonRelease && !releasedAt_)
            releasedAt_ = clock_.nsecsElapsed();
        if (watched != button_ && event->type() == QEvent::Paint && releasedAt_ && !paintedAt_ &&
            box_ && box_->isVisible() && !box_->showsPlaceholder() &&
            box_->text() != QLatin1String(server::ScriptedStreamingAnswerBackend::kResponse))
            paintedAt_ = clock_.nsecsElapsed();
        return false;
    }

private:
    QPointer<QWidget> button_;
    QPointer<ui::SubwindowBox> box_;
    QElapsedTimer clock_;
    std::optional<qint64> releasedAt_;
    std::optional<qint64> paintedAt_;
};

void GetHintClickToFirstWords(benchmark::State& state) {
    const int rounds = setting("TARVEX_BENCH_FIRST_WORDS", 12);
    const QString whole = QString::fromLatin1(server::ScriptedStreamingAnswerBackend::kResponse);
    for (auto _ : state) {
        if (!rig->page->getAnswerButton()->isEnabled() && !rig->startInterview()) {
            state.SkipWithError("the interview did not start");
            return;
        }
        // A line to answer: the scripted recogniser hears any speech as one.
        ui::TranscriptCard* card = rig->page->transcriptCard();
        const QString wav = speechFile(QStringLiteral("Why do you want to work with us?"), 99);
        for (int attempt = 0; attempt < 4 && card->entries().empty(); ++attempt) {
            play(wav, systemSink());
            runUntil([&] { return !card->entries().empty(); }, 10s);
        }
        if (card->entries().empty()) {
            state.SkipWithError("no transcript line to answer");
            return;
        }
        ui::GetAnswerButton* button = rig->page->getAnswerButton();
        ui::SubwindowRoot* answer = rig->program->root(WindowKind::answer);
        auto* body = answer ? answer->findChild<ui::AnswerBody*>() : nullptr;
        if (!body) {
            state.SkipWithError("no answer window");
            return;
        }
        std::vector<double> toFirstWords;
        QElapsedTimer total;
        total.start();
        for (int round = 0; round < rounds; ++round) {
            if (!runUntil([&] { return button->isEnabled() && !button->isLoading(); }, 60s)) {
                state.SkipWithError("get hint never became available");
                return;
            }
            if (answer->window()->isVisible()) {
                InProcessProgram::click(answer->titleRow()->closeButton());
                runUntil([&] { return !answer->window()->isVisible(); }, 10s);
            }
            ClickToFirstWords probe(button, body->answerBox());
            InProcessProgram::click(button);
            if (!runUntil([&] { return probe.paintedAt().has_value(); }, 30s) ||
                !probe.releasedAt()) {
                state.SkipWithError("no first words painted");
                return;
            }
            toFirstWords.push_back(double(*probe.paintedAt() - *probe.releasedAt()) / 1e6);
            // The whole answer before the next click.
            if (!runUntil([&] { return body->answerBox()->text() == whole; }, 60s)) {
                state.SkipWithError("the streamed answer never completed");
                return;
            }
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        state.counters["click_to_first_words_ms_p50"] = percentile(toFirstWords, 0.5);
        state.counters["click_to_first_words_ms_p95"] = percentile(toFirstWords, 0.95);
        state.counters["clicks"] = double(rounds);
        state.counters["goal_p50_ms"] = 400;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "needs an X display and the private PulseAudio session, skipped\n");
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvex-bench-bus");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Rig shared;
    if (!shared.program || !shared.page) {
        std::fprintf(stderr, "the program did not come up\n");
        return 1;
    }
    rig = &shared;
    // A streaming server's scripted recogniser would make the other figures meaningless.
    const auto once = [](auto* b) { b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond); };
    if (answerStreamPace().isEmpty()) {
        once(benchmark::RegisterBenchmark("InterviewStreamingCpu", InterviewStreamingCpu));
        once(benchmark::RegisterBenchmark("TranscriptLatency", TranscriptLatency));
        once(benchmark::RegisterBenchmark("GetHintClickToLoadingAndAnswer",
                                          GetHintClickToLoadingAndAnswer));
    } else {
        once(benchmark::RegisterBenchmark("GetHintClickToFirstWords", GetHintClickToFirstWords));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rig = nullptr;
    return 0;
}
