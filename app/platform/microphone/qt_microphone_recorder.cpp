#include "qt_microphone_recorder.h"

#include "windows_microphone_consent.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

namespace tarvex {

namespace {

std::optional<PcmSampleType> toSampleType(QAudioFormat::SampleFormat format) {
    switch (format) {
        case QAudioFormat::UInt8:
            return PcmSampleType::UInt8;
        case QAudioFormat::Int16:
            return PcmSampleType::Int16;
        case QAudioFormat::Int32:
            return PcmSampleType::Int32;
        case QAudioFormat::Float:
            return PcmSampleType::Float32;
        default:
            return std::nullopt;
    }
}

QString describe(QAudio::Error error) {
    switch (error) {
        case QAudio::NoError:
            return QStringLiteral("no error");
        case QAudio::OpenError:
            return QStringLiteral("the device could not be opened");
        case QAudio::IOError:
            return QStringLiteral("reading from the device failed");
        case QAudio::UnderrunError:
            return QStringLiteral("the device delivered no data");
        case QAudio::FatalError:
            return QStringLiteral("the device is no longer usable");
    }
    return QStringLiteral("unknown error");
}

}  // namespace

QtMicrophoneRecorder::QtMicrophoneRecorder(QObject* parent) : QObject(parent) {}

QtMicrophoneRecorder::~QtMicrophoneRecorder() {
    release();
}

QCoro::Task<bool> QtMicrophoneRecorder::hasPermission() {
    co_return systemMicrophoneConsentGranted();
}

QCoro::Task<> QtMicrophoneRecorder::start(RecordingConfig config) {
    release();
    if (config.encoding != AudioEncoding::pcm16bits || config.numChannels != 1 ||
        config.sampleRate < 1)
        throw MicrophoneError(
            QStringLiteral("Microphone: only mono 16-bit recording is supported"));

    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) throw MicrophoneError(QStringLiteral("Microphone: no input device found"));

    QAudioFormat wanted;
    wanted.setSampleRate(config.sampleRate);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    QAudioFormat format = wanted;
    if (!device.isFormatSupported(wanted)) format = device.preferredFormat();
    const auto sampleType = toSampleType(format.sampleFormat());
    if (!sampleType || format.sampleRate() < 1 || format.channelCount() < 1)
        throw MicrophoneError(QStringLiteral("Microphone: the device offers no usable format"));
    if (format == wanted)
        converter_.reset();
    else
        converter_.emplace(PcmFormat{format.sampleRate(), format.channelCount(), *sampleType},
                           config.sampleRate);

    source_ = std::make_unique<QAudioSource>(device, format);
    // A tenth of a second per read: chunks are far longer, and smaller buffers only wake the
    // program more often.
    source_->setBufferSize(format.bytesForDuration(100'000));
    io_ = source_->start();
    if (!io_ || source_->error() != QAudio::NoError) {
        const QString reason = describe(source_->error());
        release();
        throw MicrophoneError(QStringLiteral("Microphone: start failed: ") + reason);
    }
    connect(io_.data(), &QIODevice::readyRead, this, &QtMicrophoneRecorder::onReadyRead);
    connect(source_.get(), &QAudioSource::stateChanged, this,
            &QtMicrophoneRecorder::onStateChanged);
    co_return;
}

void QtMicrophoneRecorder::setStreamHandlers(MicrophoneStreamHandlers handlers) {
    handlers_ = std::move(handlers);
}

QCoro::Task<> QtMicrophoneRecorder::stop() {
    release();
    co_return;
}

std::optional<PcmFormat> QtMicrophoneRecorder::deviceFormat() const {
    if (!source_) return std::nullopt;
    const QAudioFormat format = source_->format();
    const auto sampleType = toSampleType(format.sampleFormat());
    if (!sampleType) return std::nullopt;
    return PcmFormat{format.sampleRate(), format.channelCount(), *sampleType};
}

void QtMicrophoneRecorder::onReadyRead() {
    if (!io_) return;
    QByteArray block = io_->readAll();
    if (converter_) block = converter_->convert(block);
    if (block.isEmpty() || !handlers_.onData) return;
    // A copy: the handler may replace the handlers or stop the recorder.
    const auto onData = handlers_.onData;
    onData(block);
}

void QtMicrophoneRecorder::onStateChanged() {
    if (!source_) return;
    const QAudio::Error error = source_->error();
    // An underrun only means that no data was ready yet.
    if (error == QAudio::NoError || error == QAudio::UnderrunError) return;
    const auto onError = handlers_.onError;
    if (!onError) return;
    onError(std::make_exception_ptr(
        MicrophoneError(QStringLiteral("Microphone: stream failed: ") + describe(error))));
}

void QtMicrophoneRecorder::release() {
    if (io_) disconnect(io_.data(), nullptr, this, nullptr);
    io_ = nullptr;
    if (source_) {
        disconnect(source_.get(), nullptr, this, nullptr);
        source_->stop();
        // Deferred: a stop may come from inside one of the source's own signals.
        source_.release()->deleteLater();
    }
    if (converter_) converter_->reset();
}

}  // namespace tarvex
