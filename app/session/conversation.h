#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tarvex {

// The members of a kept conversation's JSON form, as stored, pushed in the state snapshot and
// returned by the open call.
namespace conversation_keys {
inline constexpr char kId[] = "id";
inline constexpr char kStartedAt[] = "startedAt";
inline constexpr char kEndedAt[] = "endedAt";
inline constexpr char kFirstQuestion[] = "firstQuestion";
inline constexpr char kLines[] = "lines";
inline constexpr char kAnswers[] = "answers";
inline constexpr char kSpeaker[] = "speaker";
inline constexpr char kTime[] = "time";
inline constexpr char kText[] = "text";
inline constexpr char kQuestion[] = "question";
inline constexpr char kAnswer[] = "answer";
}  // namespace conversation_keys

// One recognised phrase: "interviewer" or "candidate", when it arrived, what was said.
struct ConversationLine {
    QString speaker;
    QDateTime time;
    QString text;
    friend bool operator==(const ConversationLine&, const ConversationLine&) = default;
};

// One answer the session received: the question it answers and when it came.
struct ConversationAnswer {
    QString question;
    QString answer;
    QDateTime time;
    friend bool operator==(const ConversationAnswer&, const ConversationAnswer&) = default;
};

// The fields copyWith replaces; an absent one keeps the record's value.
struct ConversationSummaryChanges {
    std::optional<qint64> id = std::nullopt;
    std::optional<QDateTime> startedAt = std::nullopt;
    std::optional<QDateTime> endedAt = std::nullopt;
    std::optional<QString> firstQuestion = std::nullopt;
};

// What the list of past conversations shows of one: when it started and ended, and its first
// question. The id is the store's (0 before it is stored).
class ConversationSummary {
public:
    ConversationSummary() = default;
    ConversationSummary(qint64 id, QDateTime startedAt, QDateTime endedAt, QString firstQuestion);

    qint64 id() const { return id_; }
    const QDateTime& startedAt() const { return startedAt_; }
    const QDateTime& endedAt() const { return endedAt_; }
    const QString& firstQuestion() const { return firstQuestion_; }
    // Whole seconds from start to end; never negative.
    qint64 durationSeconds() const;

    ConversationSummary copyWith(const ConversationSummaryChanges& changes) const;

    // {"id", "startedAt", "endedAt", "firstQuestion"}; times in ISO 8601 with milliseconds and
    // their offset.
    nlohmann::ordered_json toJson() const;
    // Nothing unless value is an object; members of the wrong kind read as empty.
    static std::optional<ConversationSummary> tryFromJson(const nlohmann::ordered_json& value);
    static ConversationSummary fromJson(const nlohmann::ordered_json& value);

    friend bool operator==(const ConversationSummary&, const ConversationSummary&) = default;

private:
    qint64 id_ = 0;
    QDateTime startedAt_;
    QDateTime endedAt_;
    QString firstQuestion_;
};

struct ConversationChanges {
    std::optional<qint64> id = std::nullopt;
    std::optional<std::vector<ConversationLine>> lines = std::nullopt;
    std::optional<std::vector<ConversationAnswer>> answers = std::nullopt;
};

// The words of the exported and copied forms, so that they can be in the user's language; "{0}"
// in the title is the start.
struct ConversationLabels {
    QString title = QStringLiteral("Interview of {0}");
    QString duration = QStringLiteral("Duration");
    QString transcript = QStringLiteral("Transcript");
    QString answers = QStringLiteral("Answers");
    QString interviewer = QStringLiteral("Interviewer");
    QString candidate = QStringLiteral("Candidate");
    QString question = QStringLiteral("Q");
    QString answer = QStringLiteral("A");
};

// One interview as it was when it stopped: its transcript and its answers, in order.
class Conversation {
public:
    Conversation() = default;
    Conversation(qint64 id, QDateTime startedAt, QDateTime endedAt,
                 std::vector<ConversationLine> lines, std::vector<ConversationAnswer> answers);

    qint64 id() const { return id_; }
    const QDateTime& startedAt() const { return startedAt_; }
    const QDateTime& endedAt() const { return endedAt_; }
    const std::vector<ConversationLine>& lines() const { return lines_; }
    const std::vector<ConversationAnswer>& answers() const { return answers_; }
    // Nothing said and nothing answered.
    bool isEmpty() const;
    // The first answered question; without one, the first phrase with a question mark, else the
    // first phrase; trimmed.
    QString firstQuestion() const;
    ConversationSummary summary() const;

    Conversation copyWith(const ConversationChanges& changes) const;

    // The summary's members, then "lines" [{"speaker", "time", "text"}] and "answers"
    // [{"question", "answer", "time"}].
    nlohmann::ordered_json toJson() const;
    // Nothing unless value is an object; entries that are not objects are skipped.
    static std::optional<Conversation> tryFromJson(const nlohmann::ordered_json& value);
    static Conversation fromJson(const nlohmann::ordered_json& value);

    // The file the user exports: a title with the start, the duration, the transcript and the
    // answers.
    QString toMarkdown(const ConversationLabels& labels = {}) const;
    // The same content as plain lines, for the clipboard.
    QString toPlainText(const ConversationLabels& labels = {}) const;

    friend bool operator==(const Conversation&, const Conversation&) = default;

private:
    qint64 id_ = 0;
    QDateTime startedAt_;
    QDateTime endedAt_;
    std::vector<ConversationLine> lines_;
    std::vector<ConversationAnswer> answers_;
};

// "12:05" (minutes and seconds) or "1:02:05" from an hour on.
QString formatConversationDuration(qint64 seconds);

}  // namespace tarvex
