#include "qt_speech_synthesizer.h"

#include "app/support/callback_awaiter.h"
#include "app/support/log_categories.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace tarvex {

namespace {

constexpr double kNormalRate = 0.5;
constexpr double kSlowestRate = 0.2;
constexpr double kFastestRate = 1.2;

// "en-US" rather than Qt's "en_US", the form the voice ids carry.
QString localeText(const QLocale& locale) {
    QString name = locale.name();
    return name.replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString genderText(QVoice::Gender gender) {
    switch (gender) {
        case QVoice::Male:
            return QStringLiteral("male");
        case QVoice::Female:
            return QStringLiteral("female");
        default:
            return {};
    }
}

}  // namespace

double qtSpeechRate(double rate) {
    const double r = std::clamp(rate, kSlowestRate, kFastestRate);
    if (r <= kNormalRate) return (r - kNormalRate) / (kNormalRate - kSlowestRate);
    return (r - kNormalRate) / (kFastestRate - kNormalRate);
}

QtSpeechSynthesizer::QtSpeechSynthesizer(QtSpeechSynthesizerOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        qCDebug(lcPlatform).noquote()
            << "[tts] speak failed: no end of speech within" << watchdog_.interval() << "ms";
        if (engine_) engine_->stop();
        finishUtterance(false);
    });
}

QtSpeechSynthesizer::~QtSpeechSynthesizer() {
    // A speak() still waiting goes on (and ends) without us.
    finishUtterance(false);
}

QTextToSpeech* QtSpeechSynthesizer::engine() {
    if (engine_) return engine_.data();
    return adopt(options_.engine.isEmpty() ? new QTextToSpeech(this)
                                           : new QTextToSpeech(options_.engine, this));
}

QCoro::Task<> QtSpeechSynthesizer::prepare() {
    if (engine_) co_return;
    QPointer<QtSpeechSynthesizer> self(this);
    // Connecting to the speech service (speech-dispatcher may be spawned first) can block for
    // seconds, and its engines must be made on this thread. Let the windows reach the screen
    // and settle first.
    co_await awaitCallback<bool>([](std::function<void(bool)> done) {
        QTimer::singleShot(kPrepareDelay, [done] { done(true); });
    });
    if (self) engine();
}

QTextToSpeech* QtSpeechSynthesizer::adopt(QTextToSpeech* created) {
    if (created->state() == QTextToSpeech::Error) {
        const QString reason = created->errorString();
        delete created;
        throw std::runtime_error("speech engine unavailable: " + reason.toStdString());
    }
    connect(created, &QTextToSpeech::stateChanged, this, &QtSpeechSynthesizer::onStateChanged);
    connect(created, &QTextToSpeech::errorOccurred, this, [this] { finishUtterance(false); });
    engine_ = created;
    return created;
}

void QtSpeechSynthesizer::collectVoices(QTextToSpeech& e) {
    // Qt 6.4 lists voices per locale only; walk them all and put the engine
    // back where it was.
    const QLocale originalLocale = e.locale();
    const QVoice originalVoice = e.voice();
    QList<QVoice> all;
    QSet<QString> seen;
    auto add = [&](const QList<QVoice>& voices) {
        for (const QVoice& v : voices) {
            const QString key = v.name() + QLatin1Char('|') + v.locale().name();
            if (seen.contains(key)) continue;
            seen.insert(key);
            all.append(v);
        }
    };
    const QList<QLocale> locales = e.availableLocales();
    if (locales.isEmpty()) add(e.availableVoices());
    for (const QLocale& locale : locales) {
        e.setLocale(locale);
        add(e.availableVoices());
    }
    if (!locales.isEmpty()) {
        e.setLocale(originalLocale);
        if (!originalVoice.name().isEmpty()) e.setVoice(originalVoice);
    }
    voices_ = all;
    voicesCollected_ = true;
}

Value QtSpeechSynthesizer::voices() {
    QTextToSpeech* e = engine();
    collectVoices(*e);
    ValueList list;
    list.reserve(static_cast<std::size_t>(voices_.size()));
    for (const QVoice& v : voices_) {
        ValueMap entry{{QStringLiteral("name"), v.name()},
                       {QStringLiteral("locale"), localeText(v.locale())}};
        const QString gender = genderText(v.gender());
        if (!gender.isEmpty()) entry.insert(QStringLiteral("gender"), gender);
        list.push_back(std::move(entry));
    }
    return list;
}

void QtSpeechSynthesizer::setVolume(double volume) {
    engine()->setVolume(std::clamp(volume, 0.0, 1.0));
}

void QtSpeechSynthesizer::setSpeechRate(double rate) {
    engine()->setRate(qtSpeechRate(rate));
}

void QtSpeechSynthesizer::setVoice(QMap<QString, QString> voice) {
    QTextToSpeech* e = engine();
    if (!voicesCollected_) collectVoices(*e);
    const QString name = voice.value(QStringLiteral("name"));
    const QString locale = voice.value(QStringLiteral("locale"));
    const auto it = std::find_if(voices_.cbegin(), voices_.cend(), [&](const QVoice& v) {
        return v.name() == name && (locale.isEmpty() || localeText(v.locale()) == locale);
    });
    if (it == voices_.cend())
        throw std::runtime_error("no voice " + name.toStdString() + " (" + locale.toStdString() +
                                 ")");
    if (it->locale() != e->locale()) e->setLocale(it->locale());
    e->setVoice(*it);
}

QCoro::Task<> QtSpeechSynthesizer::speak(QString text) {
    QTextToSpeech* e = engine();
    if (!awaitCompletion_) {
        e->say(text);
        co_return;
    }
    // A reading still awaited is over as far as its caller is concerned.
    finishUtterance(true);
    const auto limit = options_.utteranceBaseLimit +
                       options_.utteranceLimitPerCharacter * static_cast<int>(text.size());
    std::function<void(std::function<void(bool)>)> start = [this, e, text,
                                                            limit](std::function<void(bool)> done) {
        utterance_ = std::make_unique<Utterance>();
        utterance_->done = std::move(done);
        watchdog_.start(limit);
        e->say(text);
    };
    // Named, not a temporary: GCC 12 destroys temporaries inside co_await expressions twice.
    const bool completed = co_await awaitCallback<bool>(std::move(start));
    if (!completed) throw std::runtime_error("speech did not complete");
}

void QtSpeechSynthesizer::stop() {
    if (engine_) engine_->stop();
    finishUtterance(true);
}

void QtSpeechSynthesizer::onStateChanged(QTextToSpeech::State state) {
    if (!utterance_) return;
    switch (state) {
        case QTextToSpeech::Speaking:
            utterance_->started = true;
            break;
        case QTextToSpeech::Ready:
            // A Ready before this utterance began is the end of the one before.
            if (utterance_->started) finishUtterance(true);
            break;
        case QTextToSpeech::Error:
            finishUtterance(false);
            break;
        default:
            break;
    }
}

void QtSpeechSynthesizer::finishUtterance(bool completed) {
    if (!utterance_) return;
    watchdog_.stop();
    const std::unique_ptr<Utterance> finished = std::move(utterance_);
    finished->done(completed);
}

}  // namespace tarvex
