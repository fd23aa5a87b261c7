#include "app/session/conversation.h"

#include <QStringList>

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;
namespace k = conversation_keys;

std::string utf8(const QString& s) {
    return s.toStdString();
}

QString text(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

qint64 integer(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return 0;
    return it->get<qint64>();
}

QString isoTime(const QDateTime& time) {
    return time.isValid() ? time.toString(Qt::ISODateWithMs) : QString();
}

QDateTime timeMember(const Json& object, const char* key) {
    return QDateTime::fromString(text(object, key), Qt::ISODateWithMs);
}

const Json* arrayMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return nullptr;
    return &*it;
}

QString speakerLabel(const QString& speaker, const ConversationLabels& labels) {
    if (speaker == QLatin1String("interviewer")) return labels.interviewer;
    if (speaker == QLatin1String("candidate")) return labels.candidate;
    return speaker;
}

QString title(const Conversation& c, const ConversationLabels& labels) {
    QString out = labels.title;
    return out.replace(QLatin1String("{0}"),
                       c.startedAt().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

}  // namespace

QString formatConversationDuration(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s));
    return QStringLiteral("%1:%2").arg(m).arg(two(s));
}

// ---- summary ---------------------------------------------------------------------------------

ConversationSummary::ConversationSummary(qint64 id, QDateTime startedAt, QDateTime endedAt,
                                         QString firstQuestion)
    : id_(id),
      startedAt_(std::move(startedAt)),
      endedAt_(std::move(endedAt)),
      firstQuestion_(std::move(firstQuestion)) {}

qint64 ConversationSummary::durationSeconds() const {
    if (!startedAt_.isValid() || !endedAt_.isValid()) return 0;
    return std::max<qint64>(0, startedAt_.secsTo(endedAt_));
}

ConversationSummary ConversationSummary::copyWith(const ConversationSummaryChanges& c) const {
    return ConversationSummary(c.id.value_or(id_), c.startedAt.value_or(startedAt_),
                               c.endedAt.value_or(endedAt_),
                               c.firstQuestion.value_or(firstQuestion_));
}

Json ConversationSummary::toJson() const {
    Json j = Json::object();
    j[k::kId] = id_;
    j[k::kStartedAt] = utf8(isoTime(startedAt_));
    j[k::kEndedAt] = utf8(isoTime(endedAt_));
    j[k::kFirstQuestion] = utf8(firstQuestion_);
    return j;
}

std::optional<ConversationSummary> ConversationSummary::tryFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    return ConversationSummary(integer(value, k::kId), timeMember(value, k::kStartedAt),
                               timeMember(value, k::kEndedAt), text(value, k::kFirstQuestion));
}

ConversationSummary ConversationSummary::fromJson(const Json& value) {
    return tryFromJson(value).value_or(ConversationSummary());
}

// ---- conversation ----------------------------------------------------------------------------

Conversation::Conversation(qint64 id, QDateTime startedAt, QDateTime endedAt,
                           std::vector<ConversationLine> lines,
                           std::vector<ConversationAnswer> answers)
    : id_(id),
      startedAt_(std::move(startedAt)),
      endedAt_(std::move(endedAt)),
      lines_(std::move(lines)),
      answers_(std::move(answers)) {}

bool Conversation::isEmpty() const {
    const auto blank = [](const QString& s) { return s.trimmed().isEmpty(); };
    for (const ConversationLine& line : lines_)
        if (!blank(line.text)) return false;
    for (const ConversationAnswer& answer : answers_)
        if (!blank(answer.question) || !blank(answer.answer)) return false;
    return true;
}

QString Conversation::firstQuestion() const {
    for (const ConversationAnswer& answer : answers_)
        if (!answer.question.trimmed().isEmpty()) return answer.question.trimmed();
    for (const ConversationLine& line : lines_)
        if (line.text.contains(QLatin1Char('?'))) return line.text.trimmed();
    for (const ConversationLine& line : lines_)
        if (!line.text.trimmed().isEmpty()) return line.text.trimmed();
    return {};
}

ConversationSummary Conversation::summary() const {
    return ConversationSummary(id_, startedAt_, endedAt_, firstQuestion());
}

Conversation Conversation::copyWith(const ConversationChanges& c) const {
    return Conversation(c.id.value_or(id_), startedAt_, endedAt_, c.lines.value_or(lines_),
                        c.answers.value_or(answers_));
}

Json Conversation::toJson() const {
    Json j = summary().toJson();
    Json lines = Json::array();
    for (const ConversationLine& line : lines_) {
        Json entry = Json::object();
        entry[k::kSpeaker] = utf8(line.speaker);
        entry[k::kTime] = utf8(isoTime(line.time));
        entry[k::kText] = utf8(line.text);
        lines.push_back(std::move(entry));
    }
    Json answers = Json::array();
    for (const ConversationAnswer& answer : answers_) {
        Json entry = Json::object();
        entry[k::kQuestion] = utf8(answer.question);
        entry[k::kAnswer] = utf8(answer.answer);
        entry[k::kTime] = utf8(isoTime(answer.time));
        answers.push_back(std::move(entry));
    }
    j[k::kLines] = std::move(lines);
    j[k::kAnswers] = std::move(answers);
    return j;
}

std::optional<Conversation> Conversation::tryFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::vector<ConversationLine> lines;
    if (const Json* list = arrayMember(value, k::kLines)) {
        for (const Json& entry : *list) {
            if (!entry.is_object()) continue;
            lines.push_back(
                {text(entry, k::kSpeaker), timeMember(entry, k::kTime), text(entry, k::kText)});
        }
    }
    std::vector<ConversationAnswer> answers;
    if (const Json* list = arrayMember(value, k::kAnswers)) {
        for (const Json& entry : *list) {
            if (!entry.is_object()) continue;
            answers.push_back(
                {text(entry, k::kQuestion), text(entry, k::kAnswer), timeMember(entry, k::kTime)});
        }
    }
    return Conversation(integer(value, k::kId), timeMember(value, k::kStartedAt),
                        timeMember(value, k::kEndedAt), std::move(lines), std::move(answers));
}

Conversation Conversation::fromJson(const Json& value) {
    return tryFromJson(value).value_or(Conversation());
}

QString Conversation::toMarkdown(const ConversationLabels& labels) const {
    QStringList out;
    out << QStringLiteral("# ") + title(*this, labels) << QString();
    out << QStringLiteral("%1: %2").arg(labels.duration,
                                        formatConversationDuration(summary().durationSeconds()));
    if (!lines_.empty()) {
        out << QString() << QStringLiteral("## ") + labels.transcript << QString();
        for (const ConversationLine& line : lines_)
            out << QStringLiteral("- %1 **%2:** %3")
                       .arg(line.time.toString(QStringLiteral("HH:mm:ss")),
                            speakerLabel(line.speaker, labels), line.text.trimmed());
    }
    if (!answers_.empty()) {
        out << QString() << QStringLiteral("## ") + labels.answers;
        for (const ConversationAnswer& answer : answers_) {
            out << QString() << QStringLiteral("### ") + answer.question.trimmed() << QString();
            out << answer.answer.trimmed();
        }
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString Conversation::toPlainText(const ConversationLabels& labels) const {
    QStringList out;
    out << QStringLiteral("%1 (%2)").arg(title(*this, labels),
                                         formatConversationDuration(summary().durationSeconds()));
    if (!lines_.empty()) {
        out << QString();
        for (const ConversationLine& line : lines_)
            out << QStringLiteral("%1 %2: %3")
                       .arg(line.time.toString(QStringLiteral("HH:mm:ss")),
                            speakerLabel(line.speaker, labels), line.text.trimmed());
    }
    for (const ConversationAnswer& answer : answers_) {
        out << QString() << QStringLiteral("%1: %2").arg(labels.question, answer.question.trimmed())
            << QStringLiteral("%1: %2").arg(labels.answer, answer.answer.trimmed());
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace tarvex
