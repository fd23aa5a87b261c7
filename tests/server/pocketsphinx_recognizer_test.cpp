#include "server/speech/pocketsphinx_recognizer.h"
#include "tests/support/speech_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <iostream>
#include <latch>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tarvex::server;

namespace {

constexpr int kBytesPerSecond = 16000 * 2;

// Words, lower case, without punctuation.
QStringList words(const QString& text) {
    QString cleaned;
    for (const QChar c : text.toLower()) cleaned += c.isLetterOrNumber() || c == u'\'' ? c : u' ';
    return cleaned.split(u' ', Qt::SkipEmptyParts);
}

// Word-level edit distance: substitutions, insertions and deletions.
qsizetype wordErrors(const QStringList& reference, const QStringList& hypothesis) {
    std::vector<qsizetype> row(static_cast<size_t>(hypothesis.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j) row[j] = static_cast<qsizetype>(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            const qsizetype above = row[static_cast<size_t>(j)];
            const qsizetype substitution =
                diagonal + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            row[static_cast<size_t>(j)] =
                std::min({above + 1, row[static_cast<size_t>(j) - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row.back();
}

QByteArray silence(int milliseconds) {
    return QByteArray(kBytesPerSecond / 1000 * milliseconds, '\0');
}

// Faint white noise, like an idle microphone; seeded so every run hears the same.
QByteArray hiss(int milliseconds, int amplitude) {
    QByteArray pcm = silence(milliseconds);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(-amplitude, amplitude);
    for (qsizetype at = 0; at + 1 < pcm.size(); at += 2) {
        const auto value = static_cast<quint16>(static_cast<qint16>(sample(rng)));
        pcm[at] = static_cast<char>(value & 0xff);
        pcm[at + 1] = static_cast<char>(value >> 8);
    }
    return pcm;
}

// Speech synthesised at test time, as a client would send it: 16 kHz mono 16-bit little-endian.
class PocketsphinxRecognizerSpeech : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        shared_.reset();
        speech_.clear();
        dir_.reset();
    }

    void SetUp() override {
        if (!tarvex::test::haveSpeechSynthesis())
            GTEST_SKIP() << "espeak-ng and sox synthesise the test speech; scripts/install-deps "
                            "installs them";
    }

    // Cached per sentence: synthesis takes a moment and the bytes are the same every time.
    static QByteArray speech(const QString& sentence) {
        if (const auto found = speech_.find(sentence); found != speech_.end()) return found->second;
        if (!dir_) dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) throw std::runtime_error("no temporary directory");
        const QString base = dir_->filePath(QString::number(speech_.size()));
        const QByteArray pcm = tarvex::test::synthesizeSpeech(sentence, base);
        if (pcm.size() < kBytesPerSecond / 2)
            throw std::runtime_error("no usable audio for: " + sentence.toStdString());
        return speech_[sentence] = pcm;
    }

    // Loading a decoder takes about a second, so most tests share one recogniser.
    static PocketsphinxRecognizer& shared() {
        if (!shared_) shared_ = std::make_unique<PocketsphinxRecognizer>();
        return *shared_;
    }

    static std::string heard(PocketsphinxRecognizer& recognizer, const QByteArray& pcm) {
        return recognizer.recognize(pcm, QString()).toStdString();
    }

private:
    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline std::map<QString, QByteArray> speech_;
    static inline std::unique_ptr<PocketsphinxRecognizer> shared_;
};

// Sentences chosen because this model, on this voice, gets at least one of the words right.
struct Heard {
    const char* sentence;
    std::vector<const char*> anyOf;
};

const Heard kSimpleSentences[] = {
    {"I would like a cup of coffee", {"coffee", "cup"}},
    {"what are your greatest strengths", {"greatest", "strengths", "strength"}},
    {"open the door", {"open", "door"}},
    {"why do you want to work for our company", {"company", "want"}},
    {"the meeting starts at nine in the morning", {"meeting", "morning"}},
};

TEST_F(PocketsphinxRecognizerSpeech, HearsAContentWordOfSimpleSentences) {
    for (const Heard& c : kSimpleSentences) {
        const QString text = shared().recognize(speech(QString::fromUtf8(c.sentence)), QString());
        const QStringList got = words(text);
        const bool hit = std::any_of(c.anyOf.begin(), c.anyOf.end(), [&](const char* w) {
            return got.contains(QString::fromUtf8(w));
        });
        EXPECT_TRUE(hit) << c.sentence << " -> \"" << text.toStdString() << "\"";
    }
}

TEST_F(PocketsphinxRecognizerSpeech, SilenceAndHissGiveNoWords) {
    EXPECT_EQ(heard(shared(), silence(2000)), "");
    // An idle microphone may now and then pass for a short word, never for a sentence.
    EXPECT_LE(words(shared().recognize(hiss(2000, 40), QString())).size(), 1)
        << heard(shared(), hiss(2000, 40));
}

TEST_F(PocketsphinxRecognizerSpeech, ShortAndOddSizedBuffersAreSafe) {
    EXPECT_EQ(heard(shared(), QByteArray()), "");
    EXPECT_EQ(heard(shared(), QByteArray(1, '\x7f')), "");  // half a sample
    EXPECT_EQ(heard(shared(), QByteArray("\x10\x20\x30", 3)), "");
    EXPECT_EQ(heard(shared(), silence(10)), "");  // less than one analysis window

    // A trailing odd byte is dropped, not allowed to shift every sample after it.
    const QByteArray pcm = speech(QStringLiteral("open the door"));
    const std::string whole = heard(shared(), pcm);
    EXPECT_NE(whole, "");
    EXPECT_EQ(heard(shared(), pcm + QByteArray(1, '\x55')), whole);
}

TEST_F(PocketsphinxRecognizerSpeech, TextDependsOnlyOnTheAudio) {
    // One decoder hears the same clip after each of the others, so anything it carried from one
    // segment to the next (noise level, cepstral mean) would change the repeat.
    PocketsphinxRecognizer single(PocketsphinxRecognizer::defaultModel(), 1);
    const QByteArray clip = speech(QStringLiteral("why do you want to work for our company"));
    const std::string fresh = heard(single, clip);
    std::vector<std::pair<std::string, QByteArray>> before = {{"loud hiss", hiss(3000, 2000)}};
    for (const Heard& c : kSimpleSentences)
        before.emplace_back(c.sentence, speech(QString::fromUtf8(c.sentence)));
    for (const auto& [name, pcm] : before) {
        heard(single, pcm);
        EXPECT_EQ(heard(single, clip), fresh) << "after " << name;
    }
    // And it is what a decoder with a different history makes of it.
    EXPECT_EQ(heard(shared(), clip), fresh);
    EXPECT_EQ(single.decoderCount(), 1);
}

TEST_F(PocketsphinxRecognizerSpeech, ConcurrentCallsShareABoundedPool) {
    std::vector<QByteArray> clips;
    std::vector<std::string> expected;
    for (const Heard& c : kSimpleSentences) {
        clips.push_back(speech(QString::fromUtf8(c.sentence)));
        expected.push_back(heard(shared(), clips.back()));
    }

    PocketsphinxRecognizer pool(PocketsphinxRecognizer::defaultModel(), 2);
    EXPECT_EQ(pool.decoderCount(), 0);  // nothing loaded before it is needed
    constexpr int kThreads = 4;
    std::vector<std::vector<std::string>> got(kThreads, std::vector<std::string>(clips.size()));
    std::vector<std::string> errors(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            try {
                // Each thread starts at a different clip so the decoders hear them in mixed orders.
                for (size_t k = 0; k < clips.size(); ++k) {
                    const size_t i = (k + static_cast<size_t>(t)) % clips.size();
                    // The model name is the client's wish; there is only one model here.
                    got[t][i] =
                        pool.recognize(clips[i], QStringLiteral("model-%1").arg(t)).toStdString();
                }
            } catch (const std::exception& e) {
                errors[t] = e.what();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(errors[t], "") << "thread " << t;
        EXPECT_EQ(got[t], expected) << "thread " << t;
    }
    EXPECT_GE(pool.decoderCount(), 1);
    EXPECT_LE(pool.decoderCount(), 2);
}

// Figures for the record, printed rather than asserted: the word error rate on synthetic speech
// and the real-time factor (decoding time / audio duration) of one decoder working alone.
TEST_F(PocketsphinxRecognizerSpeech, ReportsWordErrorRateAndRealTimeFactor) {
    const char* const sentences[] = {
        "the weather is nice today",
        "tell me about your last job",
        "I have five years of experience in software development",
        "can you describe a difficult problem you solved",
        "we need to buy some milk and bread",
        "please call me tomorrow morning",
    };
    std::vector<QByteArray> clips;
    for (const char* s : sentences) clips.push_back(speech(QString::fromUtf8(s)));

    PocketsphinxRecognizer single(PocketsphinxRecognizer::defaultModel(), 1);
    QElapsedTimer timer;
    timer.start();
    single.recognize(silence(100), QString());
    const qint64 loadMs = timer.elapsed();

    qsizetype errors = 0;
    qsizetype referenceWords = 0;
    qint64 audioBytes = 0;
    qint64 decodeNs = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        timer.restart();
        const QString text = single.recognize(clips[i], QString());
        decodeNs += timer.nsecsElapsed();
        audioBytes += clips[i].size();
        const QStringList reference = words(QString::fromUtf8(sentences[i]));
        errors += wordErrors(reference, words(text));
        referenceWords += reference.size();
        std::cout << "[ pocketsphinx ] \"" << sentences[i] << "\" -> \"" << text.toStdString()
                  << "\"\n";
        // Speech always yields something; an empty result means audio never reached the search.
        EXPECT_FALSE(text.isEmpty()) << sentences[i];
    }
    const double wer = static_cast<double>(errors) / static_cast<double>(referenceWords);
    const double audioSeconds = static_cast<double>(audioBytes) / kBytesPerSecond;
    const double rtf = static_cast<double>(decodeNs) / 1e9 / audioSeconds;
    std::cout << "[ pocketsphinx ] WER " << wer * 100.0 << "% (" << errors << " errors / "
              << referenceWords << " words), real-time factor " << rtf << " over " << audioSeconds
              << " s of audio, decoder load " << loadMs << " ms" << std::endl;
}

// Model checks need no speech.
struct BrokenModel {
    const char* what;
    // Breaks the copy of the model in `dir`; returns the path the error must name.
    std::function<QString(PocketsphinxModel&, const QDir& dir)> breakIt;
};

// A copy of the installed model made of links, so each case can take a piece away.
PocketsphinxModel linkedModel(const QDir& dir) {
    const PocketsphinxModel real = PocketsphinxRecognizer::defaultModel();
    const QDir acoustic(real.acousticModel);
    dir.mkpath(QStringLiteral("am"));
    for (const QString& name : acoustic.entryList(QDir::Files))
        QFile::link(acoustic.filePath(name), dir.filePath(QStringLiteral("am/") + name));
    QFile::link(real.languageModel, dir.filePath(QStringLiteral("lm.bin")));
    QFile::link(real.dictionary, dir.filePath(QStringLiteral("words.dict")));
    return {.acousticModel = dir.filePath(QStringLiteral("am")),
            .languageModel = dir.filePath(QStringLiteral("lm.bin")),
            .dictionary = dir.filePath(QStringLiteral("words.dict"))};
}

QString removed(const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile::remove(path);
    return path;
}

TEST(PocketsphinxRecognizerModel, MissingPiecesAreNamedAtConstruction) {
    const BrokenModel cases[] = {
        {"no acoustic model directory",
         [](PocketsphinxModel& m, const QDir&) {
             m.acousticModel += QStringLiteral("-gone");
             return m.acousticModel;
         }},
        {"no model definition",
         [](PocketsphinxModel&, const QDir& d) { return removed(d, QStringLiteral("am/mdef")); }},
        {"no transition matrices",
         [](PocketsphinxModel&, const QDir& d) {
             return removed(d, QStringLiteral("am/transition_matrices"));
         }},
        // Without this check pocketsphinx would end the process.
        {"no mixture weights",
         [](PocketsphinxModel&, const QDir& d) {
             removed(d, QStringLiteral("am/sendump"));
             return d.filePath(QStringLiteral("am/mixture_weights"));
         }},
        {"no language model",
         [](PocketsphinxModel&, const QDir& d) { return removed(d, QStringLiteral("lm.bin")); }},
        {"no dictionary", [](PocketsphinxModel&,
                             const QDir& d) { return removed(d, QStringLiteral("words.dict")); }},
        {"a directory for the language model",
         [](PocketsphinxModel& m, const QDir&) {
             m.languageModel = m.acousticModel;
             return m.languageModel;
         }},
    };
    for (const BrokenModel& c : cases) {
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QDir dir(tmp.path());
        PocketsphinxModel model = linkedModel(dir);
        const std::string missing = c.breakIt(model, dir).toStdString();
        try {
            PocketsphinxRecognizer recognizer(model);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(missing), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(PocketsphinxRecognizerModel, NeedsAtLeastOneDecoder) {
    EXPECT_THROW(PocketsphinxRecognizer(PocketsphinxRecognizer::defaultModel(), 0),
                 std::invalid_argument);
    EXPECT_THROW(PocketsphinxRecognizer(PocketsphinxRecognizer::defaultModel(), -3),
                 std::invalid_argument);
}

TEST(PocketsphinxRecognizerModel, AnUnloadableModelFailsEachCallWithoutUsingUpThePool) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    PocketsphinxModel model = linkedModel(dir);
    QFile::remove(model.languageModel);
    QFile garbage(model.languageModel);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not a language model\n");
    garbage.close();

    // Present, so construction accepts it; the damage shows when a decoder loads.
    PocketsphinxRecognizer recognizer(model, 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A second attempt that blocked here would mean the failed load kept the only slot.
        try {
            recognizer.recognize(silence(500), QString());
            ADD_FAILURE() << "attempt " << attempt << ": recognised with a broken model";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(model.languageModel.toStdString()), std::string::npos)
                << message;
            // pocketsphinx's own reason, which its silenced log would otherwise swallow.
            EXPECT_NE(message.find("ERROR"), std::string::npos) << message;
        }
        EXPECT_EQ(recognizer.decoderCount(), 0);
    }
}

}  // namespace
