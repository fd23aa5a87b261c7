#include "qt_speech_synthesizer.h"

#include "app/support/callback_awaiter.h"
#include "app/support/log_categories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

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

// Lives with the engine: only the engine's thread touches it.
struct QtSpeechSynthesizer::EngineSide {
    QString engineName;
    QTextToSpeech* engine = nullptr;
    // Why the last attempt to make the engine failed.
    QString failure;

    ~EngineSide() { delete engine; }

    // The engine, made now if there is none; null when it cannot start.
    QTextToSpeech* ensure(QtSpeechSynthesizer* owner) {
        if (engine) return engine;
        auto* created = engineName.isEmpty() ? new QTextToSpeech : new QTextToSpeech(engineName);
        if (created->state() == QTextToSpeech::Error) {
            failure = created->errorString();
            delete created;
            return nullptr;
        }
        // Reported on the owner's thread, in the order the engine gives them.
        QObject::connect(created, &QTextToSpeech::stateChanged, owner,
                         &QtSpeechSynthesizer::onStateChanged);
        QObject::connect(created, &QTextToSpeech::errorOccurred, owner,
                         [owner] { owner->finishUtterance(false); });
        engine = created;
        return created;
    }

    // Qt 6.4 lists voices per locale only; walk them all and put the engine back where it was.
    QList<QVoice> readVoices() const {
        const QLocale originalLocale = engine->locale();
        const QVoice originalVoice = engine->voice();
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
        const QList<QLocale> locales = engine->availableLocales();
        if (locales.isEmpty()) add(engine->availableVoices());
        for (const QLocale& locale : locales) {
            engine->setLocale(locale);
            add(engine->availableVoices());
        }
        if (!locales.isEmpty()) {
            engine->setLocale(originalLocale);
            if (!originalVoice.name().isEmpty()) engine->setVoice(originalVoice);
        }
        return all;
    }
};

QtSpeechSynthesizer::QtSpeechSynthesizer(QtSpeechSynthesizerOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), engineSide_(std::make_unique<EngineSide>()) {
    engineSide_->engineName = options_.engine;
#ifdef Q_OS_LINUX
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("tarvex-speech"));
    home_ = new QObject;
    home_->moveToThread(thread_);
    thread_->start();
#else
    home_ = new QObject(this);
#endif
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        qCDebug(lcPlatform).noquote()
            << "[tts] speak failed: no end of speech within" << watchdog_.interval() << "ms";
        stopEngine();
        finishUtterance(false);
    });
    idle_.setSingleShot(true);
    idle_.setInterval(options_.idleRelease);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (utterance_) {
            touch();
            return;
        }
        onEngineThread([](EngineSide& side) {
            // One still reading (a reading nobody waits for) is left to finish.
            if (!side.engine || side.engine->state() == QTextToSpeech::Speaking) return;
            delete side.engine;
            side.engine = nullptr;
        });
    });
}

void QtSpeechSynthesizer::touch() {
    idle_.start();
}

QtSpeechSynthesizer::~QtSpeechSynthesizer() {
    // A speak() still waiting goes on (and ends) without us.
    finishUtterance(false);
    if (thread_) {
        // The engine goes on its own thread, after the work sent there before.
        EngineSide* side = engineSide_.get();
        QMetaObject::invokeMethod(
            home_,
            [side] {
                delete side->engine;
                side->engine = nullptr;
            },
            Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        delete home_;
        delete thread_;
    }
}

void QtSpeechSynthesizer::onEngineThread(std::function<void(EngineSide&)> work) {
    EngineSide* side = engineSide_.get();
    QMetaObject::invokeMethod(
        home_, [side, work = std::move(work)] { work(*side); }, Qt::QueuedConnection);
}

void QtSpeechSynthesizer::onEngineThreadAndWait(const std::function<void(EngineSide&)>& work) {
    if (!thread_) {
        work(*engineSide_);
        return;
    }
    EngineSide* side = engineSide_.get();
    QMetaObject::invokeMethod(
        home_, [side, &work] { work(*side); }, Qt::BlockingQueuedConnection);
}

QCoro::Task<> QtSpeechSynthesizer::prepare() {
    if (voicesRead_ || preparing_) co_return;
    preparing_ = true;
    // Making the engine (speech-dispatcher may be spawned first) takes seconds of work; let the
    // windows reach the screen and settle first.
    QTimer::singleShot(kPrepareDelay, this, [this] {
        onEngineThread([owner = this](EngineSide& side) {
            std::optional<QList<QVoice>> voices;
            if (side.ensure(owner)) voices = side.readVoices();
            const QString failure = side.failure;
            QMetaObject::invokeMethod(
                owner,
                [owner, voices, failure] {
                    owner->preparing_ = false;
                    owner->touch();
                    if (voices) {
                        owner->voices_ = *voices;
                        owner->voicesRead_ = true;
                    } else {
                        owner->prepareFailure_ = failure;
                    }
                    if (owner->voicesChanged_) owner->voicesChanged_();
                },
                Qt::QueuedConnection);
        });
    });
    co_return;
}

const QList<QVoice>& QtSpeechSynthesizer::knownVoices() {
    touch();
    if (voicesRead_) return voices_;
    std::optional<QList<QVoice>> voices;
    QString failure;
    onEngineThreadAndWait([&voices, &failure, owner = this](EngineSide& side) {
        if (side.ensure(owner))
            voices = side.readVoices();
        else
            failure = side.failure;
    });
    if (!voices) throw std::runtime_error("speech engine unavailable: " + failure.toStdString());
    voices_ = *voices;
    voicesRead_ = true;
    return voices_;
}

Value QtSpeechSynthesizer::voices() {
    if (!voicesRead_) {
        if (preparing_) return ValueList{};
        if (prepareFailure_) {
            // Reported once; the next request tries to make the engine again.
            const QString failure = *std::exchange(prepareFailure_, std::nullopt);
            throw std::runtime_error("speech engine unavailable: " + failure.toStdString());
        }
    }
    const QList<QVoice>& voices = knownVoices();
    ValueList list;
    list.reserve(static_cast<std::size_t>(voices.size()));
    for (const QVoice& v : voices) {
        ValueMap entry{{QStringLiteral("name"), v.name()},
                       {QStringLiteral("locale"), localeText(v.locale())}};
        const QString gender = genderText(v.gender());
        if (!gender.isEmpty()) entry.insert(QStringLiteral("gender"), gender);
        list.push_back(std::move(entry));
    }
    return list;
}

void QtSpeechSynthesizer::setVolume(double volume) {
    touch();
    const double v = std::clamp(volume, 0.0, 1.0);
    onEngineThread([owner = this, v](EngineSide& side) {
        if (QTextToSpeech* e = side.ensure(owner)) e->setVolume(v);
    });
}

void QtSpeechSynthesizer::setSpeechRate(double rate) {
    touch();
    const double r = qtSpeechRate(rate);
    onEngineThread([owner = this, r](EngineSide& side) {
        if (QTextToSpeech* e = side.ensure(owner)) e->setRate(r);
    });
}

void QtSpeechSynthesizer::setVoice(QMap<QString, QString> voice) {
    const QList<QVoice>& voices = knownVoices();
    const QString name = voice.value(QStringLiteral("name"));
    const QString locale = voice.value(QStringLiteral("locale"));
    const auto it = std::find_if(voices.cbegin(), voices.cend(), [&](const QVoice& v) {
        return v.name() == name && (locale.isEmpty() || localeText(v.locale()) == locale);
    });
    if (it == voices.cend())
        throw std::runtime_error("no voice " + name.toStdString() + " (" + locale.toStdString() +
                                 ")");
    onEngineThread([owner = this, chosen = *it](EngineSide& side) {
        QTextToSpeech* e = side.ensure(owner);
        if (!e) return;
        if (chosen.locale() != e->locale()) e->setLocale(chosen.locale());
        e->setVoice(chosen);
    });
}

bool QtSpeechSynthesizer::hasEngine() {
    bool made = false;
    onEngineThreadAndWait([&made](EngineSide& side) { made = side.engine != nullptr; });
    return made;
}

QVoice QtSpeechSynthesizer::engineVoice() {
    QVoice voice;
    onEngineThreadAndWait([&voice](EngineSide& side) {
        if (side.engine) voice = side.engine->voice();
    });
    return voice;
}

QCoro::Task<> QtSpeechSynthesizer::speak(QString text) {
    auto say = [this, text] {
        touch();
        onEngineThread([owner = this, text](EngineSide& side) {
            if (QTextToSpeech* e = side.ensure(owner)) {
                e->say(text);
                return;
            }
            // Nothing will be spoken: the reading is over as soon as it is reported.
            QMetaObject::invokeMethod(
                owner, [owner] { owner->finishUtterance(false); }, Qt::QueuedConnection);
        });
    };
    if (!awaitCompletion_) {
        say();
        co_return;
    }
    // A reading still awaited is over as far as its caller is concerned.
    finishUtterance(true);
    const auto limit = options_.utteranceBaseLimit +
                       options_.utteranceLimitPerCharacter * static_cast<int>(text.size());
    std::function<void(std::function<void(bool)>)> start = [this, say,
                                                            limit](std::function<void(bool)> done) {
        utterance_ = std::make_unique<Utterance>();
        utterance_->done = std::move(done);
        watchdog_.start(limit);
        say();
    };
    // Named, not a temporary: GCC 12 destroys temporaries inside co_await expressions twice.
    const bool completed = co_await awaitCallback<bool>(std::move(start));
    if (!completed) throw std::runtime_error("speech did not complete");
}

void QtSpeechSynthesizer::stopEngine() {
    touch();
    onEngineThread([](EngineSide& side) {
        if (side.engine) side.engine->stop();
    });
}

void QtSpeechSynthesizer::stop() {
    stopEngine();
    finishUtterance(true);
}

void QtSpeechSynthesizer::onStateChanged(QTextToSpeech::State state) {
    emit engineStateChanged(state);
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
