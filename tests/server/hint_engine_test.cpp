#include "server/answers/hint_engine.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tarvex::server;

namespace {

const QString kDisclosureEn = QStringLiteral("Offline hint (no language model):");
const QString kDisclosureRu = QStringLiteral("Офлайн-подсказка (без языковой модели):");

// Eight lines on unrelated topics, so each question below has one or two right answers.
const char* const kResumeLines[] = {
    "Migrated the billing service from MySQL to PostgreSQL, cutting query latency by 40%.",
    "Led a team of five engineers and resolved a long-running conflict over API ownership.",
    "Built Kubernetes deployment pipelines with Helm and Argo CD for 30 microservices.",
    "Mentored three junior developers; two were promoted within a year.",
    "Designed a Kafka event stream processing 2 million messages per day.",
    "Wrote end-to-end tests in Python with pytest and halved release regressions.",
    "Настроил мониторинг сервисов на Prometheus и Grafana.",
    "Speaks English, German and Spanish.",
};

QString resumeText() {
    QString text = QStringLiteral("Jane Doe\nSenior Backend Engineer\n\nEXPERIENCE\n");
    for (const char* line : kResumeLines)
        text += QStringLiteral("\u2022 ") + QString::fromUtf8(line) + u'\n';
    return text;
}

const char* const kJobLines[] = {
    "You will own the event streaming platform built on Kafka.",
    "Experience running PostgreSQL at scale is a plus.",
    "We offer a competitive salary and 30 days of vacation.",
    "Our office is in central Berlin, with a hybrid schedule.",
};

QString jobText() {
    QString text = QStringLiteral("Backend Engineer (m/f/d)\n");
    for (const char* line : kJobLines)
        text += QStringLiteral("- ") + QString::fromUtf8(line) + u'\n';
    return text;
}

AnswerContext asked(const QString& question, const QString& language = QStringLiteral("en")) {
    AnswerContext context;
    context.lines = {{QStringLiteral("interviewer"), question}};
    context.resumeText = resumeText();
    context.jobText = jobText();
    context.language = language;
    return context;
}

// Which of the given source lines the response quotes.
std::vector<int> quoted(const QString& response, const char* const* lines, size_t count) {
    std::vector<int> indices;
    for (size_t i = 0; i < count; ++i) {
        if (response.contains(QString::fromUtf8(lines[i]))) indices.push_back(static_cast<int>(i));
    }
    return indices;
}

std::vector<int> quotedResume(const QString& response) {
    return quoted(response, kResumeLines, std::size(kResumeLines));
}

std::vector<int> quotedJob(const QString& response) {
    return quoted(response, kJobLines, std::size(kJobLines));
}

HintAnswer answerTo(const AnswerContext& context) {
    return HintEngine().answer(context);
}

}  // namespace

// ---- question extraction ----------------------------------------------------------------------

struct QuestionCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> lines;
    const char* expected;
};

class HintQuestion : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(HintQuestion, IsTheInterviewersLatestRun) {
    AnswerContext context;
    for (const auto& [speaker, text] : GetParam().lines)
        context.lines.emplace_back(QString::fromUtf8(speaker), QString::fromUtf8(text));
    EXPECT_EQ(answerTo(context).question, QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HintQuestion,
    ::testing::Values(
        QuestionCase{"TrailingRunIsJoined",
                     {{"interviewer", "Thanks for joining."},
                      {"candidate", "Glad to be here."},
                      {"interviewer", "Let's start with data."},
                      {"interviewer", "How do you scale Postgres?"}},
                     "Let's start with data. How do you scale Postgres?"},
        QuestionCase{"CandidateAlreadyAnswering",
                     {{"interviewer", "Old question?"},
                      {"candidate", "Sure."},
                      {"interviewer", "What is a mutex?"},
                      {"candidate", "So, a mutex is"}},
                     "What is a mutex?"},
        QuestionCase{"NoInterviewerTakesLastLine",
                     {{"candidate", "I am ready."}, {"candidate", "Let me think about caching."}},
                     "Let me think about caching."},
        QuestionCase{"BlankLinesDoNotCount",
                     {{"interviewer", "Why Rust?"},
                      {"interviewer", "   "},
                      {"candidate", ""},
                      {"candidate", "\t\n"}},
                     "Why Rust?"},
        QuestionCase{
            "BlankLineInsideRunDoesNotSplitIt",
            {{"interviewer", "First part,"}, {"interviewer", " "}, {"interviewer", "second part?"}},
            "First part, second part?"},
        QuestionCase{"WhitespaceCollapsedAndSpeakerCaseIgnored",
                     {{" Interviewer ", "  What   is\n Kafka?\t "}},
                     "What is Kafka?"},
        QuestionCase{"EmptyContext", {}, "No question from the interviewer yet."},
        QuestionCase{"OnlyBlankLines",
                     {{"interviewer", "  "}, {"candidate", "\n"}},
                     "No question from the interviewer yet."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HintQuestionCap, LongRunKeepsItsEndWithinTheCap) {
    AnswerContext context;
    const QString filler = QStringLiteral("blah ").repeated(100000);
    context.lines = {{QStringLiteral("interviewer"), QStringLiteral("An early remark.")}};
    for (int i = 0; i < 50; ++i)
        context.lines.emplace_back(QStringLiteral("interviewer"),
                                   QStringLiteral("More context here."));
    context.lines.emplace_back(QStringLiteral("interviewer"),
                               filler + QStringLiteral("So what about Rust?"));
    const QString question = answerTo(context).question;
    EXPECT_TRUE(question.endsWith(QStringLiteral("So what about Rust?")))
        << question.right(80).toStdString();
    EXPECT_LE(question.size(), 600);
    EXPECT_GT(question.size(), 100);
    EXPECT_FALSE(question.contains(QStringLiteral("An early remark")));
}

TEST(HintQuestionCap, ManyShortLinesKeepTheLatest) {
    AnswerContext context;
    for (int i = 0; i < 5000; ++i)
        context.lines.emplace_back(QStringLiteral("interviewer"),
                                   QStringLiteral("Line %1.").arg(i));
    const QString question = answerTo(context).question;
    EXPECT_TRUE(question.endsWith(QStringLiteral("Line 4999."))) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("Line 0.")));
    EXPECT_LE(question.size(), 600);
}

// ---- disclosure -------------------------------------------------------------------------------

TEST(HintDisclosure, EveryResponseOpensWithIt) {
    std::vector<std::pair<AnswerContext, QString>> cases;
    cases.emplace_back(AnswerContext{}, kDisclosureEn);
    cases.emplace_back(asked(QStringLiteral("What is your experience with Kafka?")), kDisclosureEn);
    cases.emplace_back(asked(QStringLiteral("Tell me about a time you failed.")), kDisclosureEn);
    cases.emplace_back(asked(QStringLiteral("What is Kafka?"), QStringLiteral("ru")),
                       kDisclosureRu);
    AnswerContext noResume = asked(QStringLiteral("What is Kafka?"));
    noResume.resumeText.clear();
    noResume.jobText.clear();
    cases.emplace_back(noResume, kDisclosureEn);
    AnswerContext brief = asked(QStringLiteral("What is Kafka?"));
    brief.customPrompt = QStringLiteral("keep it short");
    cases.emplace_back(brief, kDisclosureEn);

    for (const auto& [context, disclosure] : cases) {
        const HintAnswer answer = answerTo(context);
        EXPECT_FALSE(answer.question.isEmpty());
        EXPECT_EQ(answer.response.section(u'\n', 0, 0), disclosure)
            << answer.response.toStdString();
    }
}

// ---- retrieval --------------------------------------------------------------------------------

struct RetrievalCase {
    const char* name;
    const char* question;
    std::vector<int> expected;  // indices into kResumeLines, best match first
};

class HintRetrieval : public ::testing::TestWithParam<RetrievalCase> {};

TEST_P(HintRetrieval, QuotesTheResumeLinesSharingTheQuestionsWords) {
    const QString response = answerTo(asked(QString::fromUtf8(GetParam().question))).response;
    std::vector<int> byPosition = quotedResume(response);
    std::sort(byPosition.begin(), byPosition.end(), [&](int a, int b) {
        return response.indexOf(QString::fromUtf8(kResumeLines[a])) <
               response.indexOf(QString::fromUtf8(kResumeLines[b]));
    });
    EXPECT_EQ(byPosition, GetParam().expected) << response.toStdString();
    EXPECT_FALSE(response.contains(QStringLiteral("Situation:")))
        << "structure advice is only for questions nothing matches";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HintRetrieval,
    ::testing::Values(
        RetrievalCase{"Conflict", "How did you handle a conflict within your team?", {1}},
        RetrievalCase{
            "KafkaStreaming", "What's your experience with Kafka and event streams?", {4}},
        RetrievalCase{"Kubernetes", "How would you deploy microservices on Kubernetes?", {2}},
        RetrievalCase{"InflectedForm", "Do you enjoy mentoring?", {3}},
        RetrievalCase{"PostgresLatency", "How did you reduce latency in PostgreSQL queries?", {0}},
        RetrievalCase{"CaseInsensitive", "TESTING WITH PYTEST?", {5}},
        RetrievalCase{"CyrillicInflectedAndUpperCase", "Какие СЕРВИСЫ вы мониторили?", {6}},
        RetrievalCase{"TwoTopicsStrongerFirst",
                      "Tell me about Kafka event streams, and Kubernetes.",
                      {4, 2}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HintRetrievalLimits, AtMostThreeResumeAndTwoJobLines) {
    AnswerContext context;
    context.lines = {{QStringLiteral("interviewer"), QStringLiteral("Tell me about Kafka.")}};
    for (int i = 0; i < 6; ++i) {
        context.resumeText += QStringLiteral("Kafka project number %1.\n").arg(i);
        context.jobText += QStringLiteral("Kafka duty number %1.\n").arg(i);
    }
    const QString response = answerTo(context).response;
    EXPECT_EQ(response.count(QStringLiteral("Kafka project")), 3) << response.toStdString();
    EXPECT_EQ(response.count(QStringLiteral("Kafka duty")), 2) << response.toStdString();
}

TEST(HintRetrievalNoise, WordCommonToMostLinesIsNotEnough) {
    AnswerContext context;
    context.lines = {
        {QStringLiteral("interviewer"), QStringLiteral("How did you handle customer refunds?")}};
    context.resumeText = QStringLiteral(
        "Answered customer calls for the support desk.\n"
        "Wrote customer newsletters every month.\n"
        "Automated customer refunds, cutting handling time from days to minutes.\n"
        "Trained customer success staff on the new CRM.\n"
        "Collected customer feedback in quarterly surveys.\n");
    const QString response = answerTo(context).response;
    EXPECT_TRUE(response.contains(QStringLiteral("Automated customer refunds")))
        << response.toStdString();
    for (const char* other : {"calls", "newsletters", "success staff", "feedback"})
        EXPECT_FALSE(response.contains(QString::fromUtf8(other))) << response.toStdString();
}

TEST(HintRetrievalNoise, LanguageNamesWithSymbolsAreWords) {
    AnswerContext context;
    context.lines = {
        {QStringLiteral("interviewer"), QStringLiteral("How long have you used C++?")}};
    context.resumeText = QStringLiteral(
        "Wrote low-latency trading engines in C++.\nBuilt internal tools in C#.\nShipped "
        "iOS apps.");
    const QString response = answerTo(context).response;
    EXPECT_TRUE(response.contains(QStringLiteral("trading engines in C++")))
        << response.toStdString();
    EXPECT_FALSE(response.contains(QStringLiteral("C#"))) << response.toStdString();
}

TEST(HintRetrievalNoise, SectionHeadingsAreNotTalkingPoints) {
    AnswerContext context;
    context.lines = {
        {QStringLiteral("interviewer"), QStringLiteral("Tell me about your Kafka projects.")}};
    context.resumeText = QStringLiteral(
        "KAFKA PROJECTS\nBuilt a Kafka pipeline for fraud scoring.\nSKILLS\nJava, Kafka, SQL");
    const QString response = answerTo(context).response;
    EXPECT_TRUE(response.contains(QStringLiteral("Built a Kafka pipeline for fraud scoring.")))
        << response.toStdString();
    EXPECT_FALSE(response.contains(QStringLiteral("KAFKA PROJECTS"))) << response.toStdString();
}

TEST(HintRetrievalLimits, RepeatedLineIsQuotedOnce) {
    AnswerContext context;
    context.lines = {{QStringLiteral("interviewer"), QStringLiteral("Tell me about Kafka.")}};
    context.resumeText =
        QStringLiteral("Ran Kafka clusters.\n- Ran Kafka clusters.\nRan Kafka clusters.");
    context.jobText = QStringLiteral("Ran Kafka clusters.");
    EXPECT_EQ(answerTo(context).response.count(QStringLiteral("Ran Kafka clusters.")), 1);
}

TEST(HintRetrievalLimits, SentencesInsideOneLineAreSeparatePoints) {
    AnswerContext context;
    context.lines = {
        {QStringLiteral("interviewer"), QStringLiteral("Which databases, e.g. PostgreSQL?")}};
    context.resumeText = QStringLiteral(
        "I enjoy hiking on weekends. I tuned PostgreSQL indexes, e.g. partial ones, for reporting. "
        "I play the cello.");
    const QString response = answerTo(context).response;
    EXPECT_TRUE(response.contains(
        QStringLiteral("I tuned PostgreSQL indexes, e.g. partial ones, for reporting.")))
        << response.toStdString();
    EXPECT_FALSE(response.contains(QStringLiteral("hiking")));
    EXPECT_FALSE(response.contains(QStringLiteral("cello")));
}

TEST(HintJobLines, JobLinesMatchingTheQuestionAreQuoted) {
    const QString response =
        answerTo(asked(QStringLiteral("How have you used Kafka for event streaming?"))).response;
    EXPECT_EQ(quotedJob(response), std::vector<int>{0}) << response.toStdString();
    EXPECT_EQ(quotedResume(response), std::vector<int>{4}) << response.toStdString();
    // The résumé point comes before the posting line it should connect to.
    EXPECT_LT(response.indexOf(QString::fromUtf8(kResumeLines[4])),
              response.indexOf(QString::fromUtf8(kJobLines[0])));
}

TEST(HintJobLines, WithoutAResumeJobLinesComeWithAdvice) {
    AnswerContext context =
        asked(QStringLiteral("Tell me about a time you ran PostgreSQL at scale."));
    context.resumeText.clear();
    const QString response = answerTo(context).response;
    EXPECT_EQ(quotedJob(response), std::vector<int>{1}) << response.toStdString();
    EXPECT_TRUE(response.contains(QStringLiteral("Situation:"))) << response.toStdString();
}

// ---- structure advice when nothing matches ----------------------------------------------------

struct AdviceCase {
    const char* name;
    const char* question;
    const char* language;
    const char* marker;   // text only this kind's advice contains
    const char* foreign;  // another kind's marker, which must not appear
};

class HintAdvice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(HintAdvice, FitsTheKindOfQuestion) {
    const HintAnswer answer = answerTo(
        asked(QString::fromUtf8(GetParam().question), QString::fromUtf8(GetParam().language)));
    EXPECT_TRUE(quotedResume(answer.response).empty()) << answer.response.toStdString();
    EXPECT_TRUE(answer.response.contains(QString::fromUtf8(GetParam().marker)))
        << answer.response.toStdString();
    EXPECT_FALSE(answer.response.contains(QString::fromUtf8(GetParam().foreign)))
        << answer.response.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, HintAdvice,
    ::testing::Values(
        AdviceCase{"Behavioural", "Tell me about a time you disagreed with your manager.", "en",
                   "Situation:", "range"},
        AdviceCase{"BehaviouralExample", "Give me an example of a tough deadline.", "en",
                   "Result:", "trade-off"},
        AdviceCase{"Motivation", "Why do you want to join our company?", "en", "draw you",
                   "Situation:"},
        AdviceCase{"Weakness", "What is your greatest weakness?", "en", "Weakness:", "trade-off"},
        AdviceCase{"Salary", "What are your salary expectations?", "en", "range", "Weakness:"},
        AdviceCase{"Technical", "How would you implement a rate limiter?", "en", "trade-off",
                   "Situation:"},
        AdviceCase{"General", "Where do you see yourself later in your career?", "en", "directly",
                   "Situation:"},
        AdviceCase{"RussianBehavioural",
                   "Расскажите о случае, когда вы не согласились с руководителем.", "ru",
                   "Ситуация:", "вилк"},
        AdviceCase{"RussianSalary", "Какие у вас зарплатные ожидания?", "auto", "вилк",
                   "Ситуация:"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HintAdviceSource, SaysWhyThereAreNoResumePoints) {
    AnswerContext withResume =
        asked(QStringLiteral("Where do you see yourself later in your career?"));
    AnswerContext withoutResume = withResume;
    withoutResume.resumeText = QStringLiteral("  \n\t ");
    AnswerContext noQuestion;
    noQuestion.resumeText = resumeText();

    EXPECT_TRUE(answerTo(withResume).response.contains(QStringLiteral("No résumé line matches")));
    EXPECT_TRUE(
        answerTo(withoutResume).response.contains(QStringLiteral("No résumé text was given")));
    const HintAnswer idle = answerTo(noQuestion);
    EXPECT_TRUE(idle.response.contains(QStringLiteral("No question to match yet")))
        << idle.response.toStdString();
    EXPECT_TRUE(quotedResume(idle.response).empty());
}

// ---- language ---------------------------------------------------------------------------------

struct LanguageCase {
    const char* name;
    const char* language;
    const char* question;
    bool russian;
};

class HintLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(HintLanguage, FixedPhrasesFollowTheLanguage) {
    const HintAnswer answer = answerTo(
        asked(QString::fromUtf8(GetParam().question), QString::fromUtf8(GetParam().language)));
    const QString& disclosure = GetParam().russian ? kDisclosureRu : kDisclosureEn;
    EXPECT_TRUE(answer.response.startsWith(disclosure)) << answer.response.toStdString();
    // The matched résumé line is quoted as written, whatever the language of the phrases.
    EXPECT_TRUE(answer.response.contains(QString::fromUtf8(kResumeLines[4])))
        << answer.response.toStdString();
    EXPECT_EQ(answer.response.contains(QStringLiteral("From your résumé")), !GetParam().russian);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HintLanguage,
    ::testing::Values(
        LanguageCase{"RuWithEnglishQuestion", "ru", "Tell me about Kafka.", true},
        LanguageCase{"RuWithRegion", "ru-RU", "Tell me about Kafka.", true},
        LanguageCase{"AutoCyrillic", "auto", "Расскажите про Kafka и ваш опыт.", true},
        LanguageCase{"EmptyMeansAuto", "", "Расскажите про Kafka.", true},
        LanguageCase{"AutoLatin", "auto", "Tell me about Kafka.", false},
        LanguageCase{"AutoMostlyLatin", "auto", "Tell me about Kafka at Яндекс.", false},
        LanguageCase{"EnglishWithCyrillicQuestion", "en", "Расскажите про Kafka.", false},
        LanguageCase{"OtherLanguage", "de", "Erzählen Sie von Kafka.", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HintLanguageNoQuestion, RussianFixedQuestionText) {
    AnswerContext context;
    context.language = QStringLiteral("ru");
    const HintAnswer answer = answerTo(context);
    EXPECT_EQ(answer.question, QStringLiteral("Интервьюер ещё не задал вопрос."));
    EXPECT_TRUE(answer.response.startsWith(kDisclosureRu));
}

// ---- brevity ----------------------------------------------------------------------------------

struct BrevityCase {
    const char* prompt;
    bool brief;
};

class HintBrevity : public ::testing::TestWithParam<BrevityCase> {};

TEST_P(HintBrevity, BriefPromptGivesFewerPoints) {
    // Matches three résumé lines (Kafka, Kubernetes/microservices, pytest) and two posting lines.
    AnswerContext context = asked(
        QStringLiteral("Tell me about Kafka event streaming, Kubernetes and pytest at scale."));
    const HintAnswer full = answerTo(context);
    context.customPrompt = QString::fromUtf8(GetParam().prompt);
    const HintAnswer shaped = answerTo(context);
    ASSERT_EQ(quotedResume(full.response).size(), 3u) << full.response.toStdString();
    ASSERT_EQ(quotedJob(full.response).size(), 2u) << full.response.toStdString();
    if (GetParam().brief) {
        EXPECT_EQ(quotedResume(shaped.response).size(), 1u) << shaped.response.toStdString();
        EXPECT_EQ(quotedJob(shaped.response).size(), 1u) << shaped.response.toStdString();
        EXPECT_LT(shaped.response.size(), full.response.size());
    } else {
        EXPECT_EQ(shaped.response, full.response);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HintBrevity,
                         ::testing::Values(BrevityCase{"Keep it brief.", true},
                                           BrevityCase{"short answers please", true},
                                           BrevityCase{"Отвечай кратко", true},
                                           BrevityCase{"КОРОТКО!", true},
                                           BrevityCase{"Sound confident and friendly.", false},
                                           BrevityCase{"", false}));

TEST(HintBrevityAdvice, BriefPromptShortensStructureAdvice) {
    AnswerContext context =
        asked(QStringLiteral("Tell me about a time you disagreed with your manager."));
    const QString full = answerTo(context).response;
    context.customPrompt = QStringLiteral("be brief");
    const QString brief = answerTo(context).response;
    EXPECT_LT(brief.count(u'\n'), full.count(u'\n')) << brief.toStdString();
    EXPECT_TRUE(brief.contains(QStringLiteral("STAR"))) << brief.toStdString();
}

// ---- determinism and robustness ---------------------------------------------------------------

TEST(HintDeterminism, SameInputSameOutput) {
    const AnswerContext context =
        asked(QStringLiteral("Tell me about Kafka, Kubernetes and conflict in the team."));
    const HintAnswer first = HintEngine().answer(context);
    const HintEngine engine;
    for (int i = 0; i < 5; ++i) {
        const HintAnswer again = engine.answer(context);
        EXPECT_EQ(again.question, first.question);
        EXPECT_EQ(again.response, first.response);
    }
}

TEST(HintRobustness, HugeGarbageInputStaysBounded) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    const auto garbage = [&](qsizetype size) {
        QString text(size, Qt::Uninitialized);
        for (QChar& c : text) c = QChar(static_cast<char16_t>(unit(random)));
        return text;
    };
    AnswerContext context;
    // Each input well past the 200 KB cap.
    context.resumeText = garbage(400'000) + QStringLiteral("\nKafka expert.\n") + garbage(10);
    context.jobText = garbage(400'000);
    context.customPrompt = garbage(400'000);
    context.jobUrl = garbage(100'000);
    context.language = garbage(1000);
    for (int i = 0; i < 3000; ++i) context.lines.emplace_back(garbage(8), garbage(50));
    context.lines.emplace_back(QStringLiteral("interviewer"),
                               garbage(400'000) + QStringLiteral(" Tell me about Kafka."));

    const HintAnswer answer = answerTo(context);
    EXPECT_TRUE(answer.question.endsWith(QStringLiteral("Tell me about Kafka.")));
    EXPECT_LE(answer.question.size(), 600);
    EXPECT_LE(answer.response.size(), 4000);
    EXPECT_TRUE(answer.question.isValidUtf16());
    EXPECT_TRUE(answer.response.isValidUtf16());
    // A line past the 200 KB cap is never read.
    EXPECT_FALSE(answer.response.contains(QStringLiteral("Kafka expert")));
}

TEST(HintRobustness, PunctuationAndEmojiOnlyInput) {
    AnswerContext context;
    context.lines = {{QStringLiteral("interviewer"), QStringLiteral("?!… 🙂🙂")}};
    context.resumeText = QStringLiteral("••• --- \n\n ... 🚀🚀🚀\n* \n1. \n");
    context.jobText = QString(3, QChar(0));
    const HintAnswer answer = answerTo(context);
    EXPECT_EQ(answer.question, QStringLiteral("?!… 🙂🙂"));
    EXPECT_TRUE(answer.response.startsWith(kDisclosureEn));
    EXPECT_TRUE(answer.response.contains(QStringLiteral("directly")))
        << answer.response.toStdString();
}

TEST(HintRobustness, LongResumeLineIsQuotedClipped) {
    AnswerContext context;
    context.lines = {{QStringLiteral("interviewer"), QStringLiteral("Tell me about Kafka.")}};
    context.resumeText =
        QStringLiteral("Operated Kafka ") + QStringLiteral("and many more things ").repeated(2000);
    const QString response = answerTo(context).response;
    EXPECT_TRUE(response.contains(QStringLiteral("Operated Kafka and many")))
        << response.left(500).toStdString();
    EXPECT_LT(response.size(), 1000);
}

TEST(HintRetrieval, TenPageResumeStillFindsTheMatchingLine) {
    QString resume;
    const QStringList topics = {QStringLiteral("billing"),  QStringLiteral("search"),
                                QStringLiteral("payments"), QStringLiteral("analytics"),
                                QStringLiteral("auth"),     QStringLiteral("mobile")};
    for (int i = 0; i < 600; ++i) {
        resume += QStringLiteral(
                      "- Improved the %1 service reliability and reduced cost number %2 by "
                      "refactoring modules.\n")
                      .arg(topics[i % topics.size()])
                      .arg(i);
    }
    ASSERT_GT(resume.size(), 40000);
    AnswerContext context;
    context.lines = {
        {QStringLiteral("interviewer"), QStringLiteral("How did you improve search reliability?")}};
    context.resumeText = resume;
    const QString response = answerTo(context).response;
    EXPECT_TRUE(response.contains(QStringLiteral("search service reliability")))
        << response.toStdString();
}
