// The hand-written "audio_chunk" text must be byte for byte what a general JSON writer makes of
// the same message: same members, same order, same escapes, same Base64.
#include "app/server_link/audio_chunk_frame.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>

using namespace tarvex;

namespace {

// Every byte value, then pseudo-random bytes, so each Base64 character and padding form occurs.
QByteArray pcmBytes(qsizetype size) {
    QByteArray pcm(size, Qt::Uninitialized);
    std::mt19937 rng{unsigned(size)};
    for (qsizetype i = 0; i < size; ++i) pcm[i] = static_cast<char>(i < 256 ? i : qsizetype(rng()));
    return pcm;
}

// The message as a general JSON value, written by the JSON library.
QByteArray generalWriter(const QByteArray& pcm, const AudioChunkFields& f) {
    nlohmann::ordered_json m = nlohmann::ordered_json::object();
    m["type"] = "audio_chunk";
    m["data"] = pcm.toBase64().toStdString();
    m["language"] = f.language.toStdString();
    m["stt_mode"] = f.sttMode.toStdString();
    if (!f.customPrompt.isEmpty()) m["custom_prompt"] = f.customPrompt.toStdString();
    if (!f.model.isEmpty()) m["model"] = f.model.toStdString();
    if (!f.sttModel.isEmpty()) m["stt_model"] = f.sttModel.toStdString();
    return QByteArray::fromStdString(m.dump());
}

const AudioChunkFields kBare{"", "dictation", "", "", ""};
const AudioChunkFields kFull{"auto", "interview", "Answer briefly.", "gpt-4o-mini", "whisper-1"};
// Everything that needs escaping, and text that must pass untouched.
const AudioChunkFields kAwkward{
    QString::fromUtf8("ru\"\\"), QString::fromUtf8("a\nb\tc\rd\be\ff\x01g\x1f"),
    QString::fromUtf8("Отвечай кратко, naïve 😀 𝄞 </script> \x7f"), "", QStringLiteral("m/\\u")};

struct FrameCase {
    const char* name;
    qsizetype pcmSize;
    const AudioChunkFields* fields;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioChunkFrameWriter : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AudioChunkFrameWriter, IsWhatAGeneralJsonWriterMakes) {
    const QByteArray pcm = pcmBytes(GetParam().pcmSize);
    const AudioChunkFields& fields = *GetParam().fields;
    const QByteArray expected = generalWriter(pcm, fields);

    EXPECT_EQ(AudioChunkFrame::fromPcm(pcm, fields).toUtf8(), expected);
    EXPECT_EQ(AudioChunkFrame::fromBase64(QString::fromLatin1(pcm.toBase64()), fields).toUtf8(),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AudioChunkFrameWriter,
    ::testing::Values(FrameCase{"empty", 0, &kBare}, FrameCase{"oneByte", 1, &kBare},
                      FrameCase{"twoBytes", 2, &kFull}, FrameCase{"threeBytes", 3, &kFull},
                      FrameCase{"fourBytes", 4, &kAwkward}, FrameCase{"fiveBytes", 5, &kFull},
                      FrameCase{"allByteValues", 256, &kAwkward}, FrameCase{"chunk", 24000, &kFull},
                      FrameCase{"chunkPlusOne", 24001, &kBare},
                      FrameCase{"chunkPlusTwo", 24002, &kAwkward}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
