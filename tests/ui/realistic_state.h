#pragma once

// A state snapshot as the main window would push it in the middle of an interview preparation,
// with long texts in the given language: what the subwindow screens are shown and tried with.

#include "app/localization/app_language.h"
#include "app/preferences/voice_settings_snapshot.h"
#include "app/session/conversation.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tarvex::test {

using Json = nlohmann::ordered_json;

inline Json voices() {
    Json list = Json::array();
    const char* names[][3] = {{"Anna", "ru-RU", "female"},
                              {"Irina", "ru-RU", "female"},
                              {"Microsoft Katja", "de-DE", "female"},
                              {"Zira", "en-US", "female"},
                              {"Hedda", "de-DE", "female"},
                              {"Pavel", "ru-RU", "male"},
                              {"David", "en-US", "male"},
                              {"Stefan", "de-DE", "male"}};
    for (const auto& v : names)
        list.push_back({{"name", v[0]}, {"locale", v[1]}, {"gender", v[2]}});
    return list;
}

// Conversations kept from earlier interviews, newest first, with long first questions.
inline std::vector<Conversation> realisticConversations(AppLanguage language) {
    const bool ru = language == AppLanguage::ru;
    const auto at = [](const char* iso) {
        return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    };
    const QString q1 = ru ? QStringLiteral(
                                "Расскажите, как бы вы спроектировали кэширование для "
                                "сервиса с миллионом запросов в минуту?")
                          : QStringLiteral(
                                "How would you design caching for a service that takes "
                                "a million requests a minute?");
    const QString a1 = ru ? QStringLiteral(
                                "Начните с уточнения требований: объём данных, "
                                "допустимые задержки и частота обновлений.")
                          : QStringLiteral(
                                "Start by asking about the data size, the latency "
                                "allowed and how often the data changes.");
    const QString q2 = ru ? QStringLiteral("Почему вы уходите с текущего места?")
                          : QStringLiteral("Why are you leaving your current job?");
    return {
        Conversation(12, at("2026-03-04T10:15:00"), at("2026-03-04T10:52:35"),
                     {{"interviewer", at("2026-03-04T10:15:04"), q1},
                      {"candidate", at("2026-03-04T10:15:30"),
                       ru ? QStringLiteral("Я бы начал с требований.")
                          : QStringLiteral("I would start with the requirements.")}},
                     {{q1, a1, at("2026-03-04T10:15:09")}}),
        Conversation(11, at("2026-03-02T16:00:00"), at("2026-03-02T16:24:10"),
                     {{"interviewer", at("2026-03-02T16:00:05"), q2}}, {}),
        Conversation(9, at("2026-02-27T09:30:00"), at("2026-02-27T10:41:02"), {},
                     {{ru ? QStringLiteral("Какой у вас опыт с Kubernetes?")
                          : QStringLiteral("What is your experience with Kubernetes?"),
                       QStringLiteral("…"), at("2026-02-27T09:31:00")}}),
    };
}

inline Json realisticState(AppLanguage language) {
    const bool ru = language == AppLanguage::ru;
    const bool de = language == AppLanguage::de;
    const std::string answer =
        ru ? "Я бы начал с уточнения требований: объём данных, допустимые задержки и то, как часто "
             "меняются записи. Затем предложил бы кэш на чтение с инвалидацией по событию и "
             "объяснил бы компромисс между свежестью данных и нагрузкой на базу.\n\nПример из "
             "опыта: в прошлом проекте мы сократили время ответа API с 800 до 120 мс."
        : de
            ? "Ich würde zuerst die Anforderungen klären: Datenmenge, zulässige Latenz und wie oft "
              "sich Einträge ändern. Danach würde ich einen Lese-Cache mit ereignisgesteuerter "
              "Invalidierung vorschlagen.\n\nBeispiel: Im letzten Projekt haben wir die "
              "Antwortzeit der API von 800 auf 120 ms gesenkt."
            : "I would start by clarifying the requirements: data volume, acceptable latency and "
              "how "
              "often records change. Then I would propose a read-through cache with event-driven "
              "invalidation and explain the trade-off between freshness and database load.\n\n"
              "Example: in my last project we cut the API response time from 800 to 120 ms.";
    std::string transcript;
    for (int i = 0; i < 14; ++i)
        transcript +=
            (i % 2 ? "[10:0" + std::to_string(i % 10) + "] You: "
                   : "[10:0" + std::to_string(i % 10) + "] Interviewer: ") +
            std::string(ru ? "Расскажите, как бы вы спроектировали кэширование для сервиса с "
                             "высокой нагрузкой."
                           : "Tell me how you would design caching for a high-traffic service.") +
            "\n";
    Json voice = Json::object();
    voice["interview"] =
        VoiceSettingsSnapshot::defaults(VoiceSettingsSnapshot::kInterviewMode).toJson();
    voice["dictation"] =
        VoiceSettingsSnapshot::defaults(VoiceSettingsSnapshot::kDictationMode).toJson();
    voice["lastAppliedInterview"] =
        VoiceSettingsSnapshot::preset(VoicePreset::fast, VoiceSettingsSnapshot::kInterviewMode)
            .toJson();
    voice["lastAppliedDictation"] = nullptr;
    Json hotkeys = Json::object();
    hotkeys["toggleOverlay"] = {{"display", "Ctrl+Shift+Space"}};
    hotkeys["smartCapture"] = {{"display", "Ctrl+Shift+S"}};
    hotkeys["getAnswer"] = {{"display", "Ctrl+E"}};
    hotkeys["dictationToggle"] = {{"display", "Ctrl+Alt+Win+Page Down"}};
    return Json{
        {"isSignedIn", true},
        {"appMode", "interview"},
        {"isInterviewActive", false},
        {"isWhisperDictationActive", false},
        {"isAnswerLoading", true},
        {"statusMessage", ""},
        {"errorMessage", nullptr},
        {"selectedLanguage", ru   ? "ru"
                             : de ? "de"
                                  : "en"},
        {"selectedModel", "gpt-5.1-codex-mini"},
        {"selectedSTTModel", "gpt-4o-mini-transcribe"},
        {"customPrompt", ""},
        {"systemAudioEnabled", true},
        {"isSystemAudioActive", false},
        {"additionalQuestionText", ""},
        {"transcriptText", transcript},
        {"currentQuestion", ""},
        {"currentAnswer", answer},
        {"lastAnswerModelUsed", "gpt-5.1-codex-mini"},
        {"lastDictationText", ""},
        {"voiceSettings", voice},
        {"hotkeys", hotkeys},
        {"promptSources",
         {{"resumeFileName", "Lebenslauf_Maximilian_Mustermann_Senior_Backend_Engineer_2024.pdf"},
          {"resumeChars", 14823},
          {"jobUrl", "https://jobs.example.com/positions/4711-senior-backend-engineer-berlin"},
          {"jobChars", 5210},
          {"isBusy", true},
          {"status", ""},
          {"error", ru ? "Не удалось загрузить страницу вакансии: время ожидания истекло"
                       : "The job page could not be loaded: the request timed out"}}},
        {"tts",
         {{"enabled", true},
          {"gender", "female"},
          {"maleVoiceId", ""},
          {"femaleVoiceId", "Microsoft Katja|de-DE"},
          {"rate", 0.65},
          {"volume", 0.9}}},
        {"keepConversations", true},
        {"conversations",
         [language] {
             Json list = Json::array();
             for (const Conversation& c : realisticConversations(language))
                 list.push_back(c.summary().toJson());
             return list;
         }()},
        {"conversationsSetAside", ""},
        {"ttsVoices", voices()},
    };
}

}  // namespace tarvex::test
