#include "tts_voices.h"

#include <nlohmann/json.hpp>

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace tarvex {

namespace {

const QString kName = QStringLiteral("name");
const QString kLocale = QStringLiteral("locale");
const QString kGender = QStringLiteral("gender");

// A value as text, the way a voice member or entry is read: strings as they
// are, null as the empty text, anything else in its printed form.
QString valueText(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null:
            return {};
        case Value::Type::String:
            return v.toString();
        case Value::Type::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Value::Type::Int32:
        case Value::Type::Int64:
            return QString::number(v.toInt64());
        case Value::Type::Double:
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        default:
            return v.debugString();
    }
}

QString jsonMemberText(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(
        it->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TtsVoice normalizeEntry(const Value& entry) {
    if (entry.isMap()) {
        const ValueMap& m = entry.toMap();
        auto member = [&m](const QString& key) {
            const Value* v = m.find(key);
            return v ? valueText(*v) : QString();
        };
        return {{kName, member(kName)}, {kLocale, member(kLocale)}, {kGender, member(kGender)}};
    }
    const QString text = valueText(entry);
    const auto decoded = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_object()) {
        return {{kName, jsonMemberText(decoded, "name")},
                {kLocale, jsonMemberText(decoded, "locale")},
                {kGender, jsonMemberText(decoded, "gender")}};
    }
    return {{kName, text}};
}

bool isMaleText(const QString& g) {
    return g == QLatin1String("m") || g == QLatin1String("male") ||
           (g.contains(QLatin1String("male")) && !g.contains(QLatin1String("female")));
}

bool isFemaleText(const QString& g) {
    return g == QLatin1String("f") || g == QLatin1String("female") ||
           g.contains(QLatin1String("female"));
}

const QSet<QString>& maleNames() {
    static const QSet<QString> names = {"alex",   "arthur", "daniel", "eddy", "fred",  "jamie",
                                        "junior", "ralph",  "reed",   "tom",  "xander"};
    return names;
}

const QSet<QString>& femaleNames() {
    static const QSet<QString> names = {"allison",  "ava",     "fiona", "karen", "moira",   "nicky",
                                        "samantha", "shelley", "susan", "tessa", "victoria"};
    return names;
}

}  // namespace

std::optional<TtsVoiceList> normalizeVoiceList(const Value& answer) {
    if (!answer.isList()) return std::nullopt;
    TtsVoiceList voices;
    for (const Value& entry : answer.toList()) voices.append(normalizeEntry(entry));
    return voices;
}

QString voiceIdFromMap(const TtsVoice& voice) {
    return voice.value(kName).trimmed() + QLatin1Char('|') + voice.value(kLocale).trimmed();
}

std::optional<TtsVoice> voiceMapFromId(const TtsVoiceList& voices, const QString& id) {
    const QString wanted = id.trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    for (const TtsVoice& v : voices) {
        if (voiceIdFromMap(v) == wanted) return v;
    }
    for (const TtsVoice& v : voices) {
        const QString name = v.value(kName).trimmed();
        if (name.isEmpty()) continue;
        if (wanted.startsWith(name + QLatin1Char('|')) || wanted == name) return v;
    }
    return std::nullopt;
}

bool looksLikeGender(const TtsVoice& voice, TtsGender gender) {
    const QString genderText = voice.value(kGender).trimmed().toLower();
    if (!genderText.isEmpty()) {
        static const QRegularExpression notLetter(QStringLiteral("[^a-z]"));
        const QString g = QString(genderText).remove(notLetter);
        return gender == TtsGender::male ? isMaleText(g) : isFemaleText(g);
    }
    const QString name = voice.value(kName).trimmed().toLower();
    if (name.isEmpty()) return false;
    static const QRegularExpression separators(QStringLiteral("[\\s(_-]+"));
    const QString first = name.split(separators).constFirst();
    return gender == TtsGender::male ? maleNames().contains(first) : femaleNames().contains(first);
}

TtsVoiceList voicesForGender(const TtsVoiceList& voices, TtsGender gender) {
    TtsVoiceList matching;
    for (const TtsVoice& v : voices) {
        if (looksLikeGender(v, gender)) matching.append(v);
    }
    return matching.isEmpty() ? voices : matching;
}

TtsVoiceList voicesInLanguagesFirst(const TtsVoiceList& voices, const QStringList& languages) {
    QStringList wanted;
    for (const QString& language : languages) {
        const QString code = language.trimmed().toLower();
        if (!code.isEmpty()) wanted << code;
    }
    if (wanted.isEmpty()) return voices;
    auto inWanted = [&wanted](const TtsVoice& voice) {
        const QString locale = voice.value(QStringLiteral("locale")).trimmed().toLower();
        qsizetype cut = 0;
        while (cut < locale.size() && locale[cut] != u'-' && locale[cut] != u'_') ++cut;
        return wanted.contains(locale.left(cut));
    };
    TtsVoiceList first;
    TtsVoiceList rest;
    for (const TtsVoice& v : voices) (inWanted(v) ? first : rest).append(v);
    first.append(rest);
    return first;
}

QString defaultVoiceIdForGender(const TtsVoiceList& voices, TtsGender gender) {
    const TtsVoiceList candidates = voicesForGender(voices, gender);
    return candidates.isEmpty() ? QString() : voiceIdFromMap(candidates.constFirst());
}

}  // namespace tarvex
