#include "app/server_link/audio_chunk_frame.h"

#include <QLatin1String>

#include <array>
#include <utility>

namespace tarvex {

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The letter of a two-character escape ("\n"), or 0 for characters written as "\u00XX".
char shortEscape(char16_t c) {
    switch (c) {
        case u'"':
            return '"';
        case u'\\':
            return '\\';
        case u'\b':
            return 'b';
        case u'\f':
            return 'f';
        case u'\n':
            return 'n';
        case u'\r':
            return 'r';
        case u'\t':
            return 't';
        default:
            return 0;
    }
}

// Only the quote, the backslash and control characters are escaped; everything else, non-ASCII
// included, is copied as it is.
bool needsEscape(char16_t c) {
    return c < 0x20 || c == u'"' || c == u'\\';
}

// Length of `value` written as a JSON string, quotes included.
qsizetype literalLength(QStringView value) {
    qsizetype length = value.size() + 2;
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        if (needsEscape(c)) length += shortEscape(c) ? 1 : 5;
    }
    return length;
}

qsizetype base64Length(qsizetype bytes) {
    return (bytes + 2) / 3 * 4;
}

// Writes forward into a buffer sized beforehand.
class FrameWriter {
public:
    explicit FrameWriter(char16_t* at) : at_(at) {}

    char16_t* position() const { return at_; }

    void ascii(QLatin1String text) {
        for (const char c : text) *at_++ = char16_t(uchar(c));
    }

    void literal(QStringView value) {
        static constexpr char kHex[] = "0123456789abcdef";
        *at_++ = u'"';
        for (const QChar ch : value) {
            const char16_t c = ch.unicode();
            if (!needsEscape(c)) {
                *at_++ = c;
                continue;
            }
            *at_++ = u'\\';
            if (const char letter = shortEscape(c)) {
                *at_++ = char16_t(letter);
                continue;
            }
            ascii(QLatin1String("u00"));
            *at_++ = char16_t(kHex[c >> 4]);
            *at_++ = char16_t(kHex[c & 0xF]);
        }
        *at_++ = u'"';
    }

    // Standard Base64 with padding, quoted.
    void base64Literal(QByteArrayView bytes) {
        const auto* in = reinterpret_cast<const uchar*>(bytes.data());
        const qsizetype whole = bytes.size() / 3 * 3;
        *at_++ = u'"';
        for (qsizetype i = 0; i < whole; i += 3) {
            const quint32 v = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
            quad(v, 4);
        }
        if (bytes.size() - whole == 1) quad(quint32(in[whole]) << 16, 2);
        if (bytes.size() - whole == 2)
            quad(quint32(in[whole]) << 16 | quint32(in[whole + 1]) << 8, 3);
        *at_++ = u'"';
    }

private:
    // The four characters of 24 bits, the last `4 - used` of them padding.
    void quad(quint32 v, int used) {
        at_[0] = char16_t(kBase64Alphabet[v >> 18]);
        at_[1] = char16_t(kBase64Alphabet[v >> 12 & 63]);
        at_[2] = used > 2 ? char16_t(kBase64Alphabet[v >> 6 & 63]) : u'=';
        at_[3] = used > 3 ? char16_t(kBase64Alphabet[v & 63]) : u'=';
        at_ += 4;
    }

    char16_t* at_;
};

const QLatin1String kOpening(R"({"type":"audio_chunk","data":)");
const QLatin1String kLanguage(R"(,"language":)");
const QLatin1String kSttMode(R"(,"stt_mode":)");
const QLatin1String kClosing("}");

// The optional members, in their order on the wire.
std::array<std::pair<QLatin1String, const QString*>, 3> optionalMembers(
    const AudioChunkFields& fields) {
    return {{{QLatin1String(R"(,"custom_prompt":)"), &fields.customPrompt},
             {QLatin1String(R"(,"model":)"), &fields.model},
             {QLatin1String(R"(,"stt_model":)"), &fields.sttModel}}};
}

// `dataLength` is the length of the quoted data member that `writeData` writes.
template <typename WriteData>
QString writeFrame(qsizetype dataLength, WriteData writeData, const AudioChunkFields& fields) {
    qsizetype length = kOpening.size() + dataLength + kLanguage.size() +
                       literalLength(fields.language) + kSttMode.size() +
                       literalLength(fields.sttMode) + kClosing.size();
    for (const auto& [name, value] : optionalMembers(fields))
        if (!value->isEmpty()) length += name.size() + literalLength(*value);

    QString frame(length, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(frame.data());
    FrameWriter out(begin);
    out.ascii(kOpening);
    writeData(out);
    out.ascii(kLanguage);
    out.literal(fields.language);
    out.ascii(kSttMode);
    out.literal(fields.sttMode);
    for (const auto& [name, value] : optionalMembers(fields)) {
        if (value->isEmpty()) continue;
        out.ascii(name);
        out.literal(*value);
    }
    out.ascii(kClosing);
    Q_ASSERT(out.position() - begin == length);
    return frame;
}

}  // namespace

QString AudioChunkFrame::fromPcm(QByteArrayView pcm, const AudioChunkFields& fields) {
    return writeFrame(
        base64Length(pcm.size()) + 2, [pcm](FrameWriter& out) { out.base64Literal(pcm); }, fields);
}

QString AudioChunkFrame::fromBase64(QStringView base64, const AudioChunkFields& fields) {
    return writeFrame(
        literalLength(base64), [base64](FrameWriter& out) { out.literal(base64); }, fields);
}

}  // namespace tarvex
