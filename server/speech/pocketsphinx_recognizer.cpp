#include "server/speech/pocketsphinx_recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarvex::server {

namespace {

// 256 ms of audio per ps_process_raw call.
constexpr size_t kBlockSamples = 4096;
constexpr size_t kMaxErrorText = 600;

// pocketsphinx logs hundreds of lines per decoder to stderr. Only errors are kept, per thread,
// so a failed load can say why.
thread_local std::string lastErrors;

void keepErrors(void* /*userData*/, err_lvl_t level, const char* format, ...) {
    if (level < ERR_ERROR || lastErrors.size() >= kMaxErrorText) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    if (!lastErrors.empty()) lastErrors += "; ";
    lastErrors += line;
}

void silenceLibraryLog() {
    // Both settings are process-wide and read by every decoder; set them before the first one
    // exists. The configuration dump at load bypasses the callback and goes to the log file,
    // hence both.
    static std::once_flag once;
    std::call_once(once, [] {
        err_set_logfp(nullptr);
        err_set_callback(keepErrors, nullptr);
    });
}

std::runtime_error failure(const std::string& what) {
    std::string message = "pocketsphinx: " + what;
    if (!lastErrors.empty()) message += " (" + lastErrors + ")";
    return std::runtime_error(message);
}

// pocketsphinx ends the whole process when some model files are missing (the mixture weights, for
// one) instead of returning an error, so everything it will open is checked first.
void requireReadable(const QString& path, const char* what) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw std::runtime_error(std::string("pocketsphinx ") + what +
                                 " is missing or unreadable: " + path.toStdString());
}

void requireAcousticModel(const QString& dirPath) {
    const QFileInfo info(dirPath);
    if (!info.isDir())
        throw std::runtime_error("pocketsphinx acoustic model directory is missing: " +
                                 dirPath.toStdString());
    const QDir dir(dirPath);
    for (const char* name : {"mdef", "means", "variances", "transition_matrices"})
        requireReadable(dir.filePath(QString::fromLatin1(name)), "acoustic model file");
    // Semi-continuous models ship their mixture weights compressed as sendump.
    if (!QFileInfo(dir.filePath(QStringLiteral("sendump"))).isReadable())
        requireReadable(dir.filePath(QStringLiteral("mixture_weights")), "acoustic model file");
}

}  // namespace

class PocketsphinxRecognizer::Decoder {
public:
    explicit Decoder(const PocketsphinxModel& model) {
        const QByteArray hmm = QFile::encodeName(model.acousticModel);
        const QByteArray lm = QFile::encodeName(model.languageModel);
        const QByteArray dict = QFile::encodeName(model.dictionary);
        lastErrors.clear();
        cmd_ln_t* config =
            cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                        "-dict", dict.constData(), static_cast<const char*>(nullptr));
        if (!config) throw failure("invalid configuration");
        ps_ = ps_init(config);
        // The decoder holds its own reference.
        cmd_ln_free_r(config);
        if (!ps_)
            throw failure("could not load the model " + model.acousticModel.toStdString() + ", " +
                          model.languageModel.toStdString() + ", " +
                          model.dictionary.toStdString());

        feat_t* feat = ps_get_feat(ps_);
        cmn_ = feat ? feat->cmn_struct : nullptr;
        if (cmn_ && cmn_->veclen == fe_get_output_size(ps_get_fe(ps_))) {
            initialMean_.resize(cmn_->veclen);
            cmn_live_get(cmn_, initialMean_.data());
        } else {
            // No cepstral normalisation to steer (or one this code does not understand): decode
            // with what the model configured.
            cmn_ = nullptr;
        }
    }
    ~Decoder() { ps_free(ps_); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    QString decode(const std::vector<int16>& samples) {
        lastErrors.clear();
        normaliseFor(samples);
        // A new stream forgets the noise level estimated from earlier segments, which would
        // otherwise also make the text depend on what this decoder heard before.
        if (ps_start_stream(ps_) < 0 || ps_start_utt(ps_) < 0)
            throw failure("could not start an utterance");
        for (size_t at = 0; at < samples.size(); at += kBlockSamples) {
            const size_t count = std::min(kBlockSamples, samples.size() - at);
            if (ps_process_raw(ps_, samples.data() + at, count, FALSE, FALSE) < 0)
                throw failure("decoding failed");
        }
        if (ps_end_utt(ps_) < 0) throw failure("could not end the utterance");
        int32 score = 0;
        const char* hyp = ps_get_hyp(ps_, &score);
        return hyp ? QString::fromUtf8(hyp).simplified() : QString();
    }

private:
    // Left alone, the decoder keeps a running cepstral mean across utterances, so a segment's text
    // would depend on what this decoder decoded before (another client, perhaps). The model was
    // trained with each utterance normalised by its own mean; give it exactly that.
    void normaliseFor(const std::vector<int16>& samples) {
        if (!cmn_) return;
        const auto width = static_cast<size_t>(cmn_->veclen);
        fe_t* fe = ps_get_fe(ps_);
        std::vector<double> sum(width, 0.0);
        qint64 frames = 0;
        auto add = [&](const mfcc_t* frame) {
            for (size_t k = 0; k < width; ++k) sum[k] += static_cast<double>(frame[k]);
            ++frames;
        };

        mfcc_t** cepstra = nullptr;
        int32 count = 0;
        // From the same clean state the decoding pass starts in, so both see the same cepstra.
        fe_start_stream(fe);
        fe_start_utt(fe);
        const int rc = fe_process_utt(fe, samples.data(), samples.size(), &cepstra, &count);
        for (int32 f = 0; rc >= 0 && cepstra && f < count; ++f) add(cepstra[f]);
        if (cepstra) fe_free_2d(cepstra);
        std::vector<mfcc_t> last(width);
        int32 tail = 0;
        fe_end_utt(fe, last.data(), &tail);
        if (rc < 0) throw failure("feature extraction failed");
        if (tail > 0) add(last.data());

        // Too short for a single frame: the model's initial estimate is all there is.
        std::vector<mfcc_t> mean = initialMean_;
        if (frames > 0) {
            for (size_t k = 0; k < width; ++k)
                mean[k] = static_cast<mfcc_t>(sum[k] / static_cast<double>(frames));
        }
        cmn_live_set(cmn_, mean.data());
    }

    ps_decoder_t* ps_ = nullptr;
    cmn_t* cmn_ = nullptr;
    std::vector<mfcc_t> initialMean_;
};

PocketsphinxModel PocketsphinxRecognizer::defaultModel() {
    const QString dir = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
    return {.acousticModel = dir + QStringLiteral("/en-us"),
            .languageModel = dir + QStringLiteral("/en-us.lm.bin"),
            .dictionary = dir + QStringLiteral("/cmudict-en-us.dict")};
}

PocketsphinxRecognizer::PocketsphinxRecognizer(PocketsphinxModel model, int maxDecoders)
    : model_(std::move(model)), maxDecoders_(maxDecoders) {
    if (maxDecoders_ < 1)
        throw std::invalid_argument("PocketsphinxRecognizer needs at least one decoder");
    requireAcousticModel(model_.acousticModel);
    requireReadable(model_.languageModel, "language model");
    requireReadable(model_.dictionary, "dictionary");
    silenceLibraryLog();
}

PocketsphinxRecognizer::~PocketsphinxRecognizer() = default;

int PocketsphinxRecognizer::decoderCount() const {
    std::lock_guard lock(mutex_);
    return created_;
}

QString PocketsphinxRecognizer::recognize(const QByteArray& pcm, const QString& /*model*/) {
    // Copied rather than cast: the wire is little-endian and a QByteArray need not be aligned.
    std::vector<int16> samples(static_cast<size_t>(pcm.size() / 2));
    if (samples.empty()) return {};
    qFromLittleEndian<qint16>(pcm.constData(), static_cast<qsizetype>(samples.size()),
                              samples.data());

    std::unique_ptr<Decoder> decoder = acquire();
    QString text;
    try {
        text = decoder->decode(samples);
    } catch (...) {
        // A decoder that failed mid-utterance may be in any state; the next caller loads a fresh
        // one.
        discard(std::move(decoder));
        throw;
    }
    release(std::move(decoder));
    return text;
}

std::unique_ptr<PocketsphinxRecognizer::Decoder> PocketsphinxRecognizer::acquire() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || created_ < maxDecoders_; });
    if (!idle_.empty()) {
        std::unique_ptr<Decoder> decoder = std::move(idle_.back());
        idle_.pop_back();
        return decoder;
    }
    ++created_;
    // Loading takes about a second; others may use the decoders that exist meanwhile.
    lock.unlock();
    try {
        return std::make_unique<Decoder>(model_);
    } catch (...) {
        discard(nullptr);
        throw;
    }
}

void PocketsphinxRecognizer::release(std::unique_ptr<Decoder> decoder) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(decoder));
    }
    returned_.notify_one();
}

void PocketsphinxRecognizer::discard(std::unique_ptr<Decoder> decoder) {
    decoder.reset();
    {
        std::lock_guard lock(mutex_);
        --created_;
    }
    // Someone waiting may now load a replacement.
    returned_.notify_one();
}

}  // namespace tarvex::server
