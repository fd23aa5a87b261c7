#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

namespace tarvex::server {

// Where an OpenAI-compatible service is and how to reach it.
struct OpenAiEndpointConfig {
    QUrl baseUrl;    // "https://api.openai.com" or "…/v1" or the full endpoint
    QString apiKey;  // sent as a bearer token; empty sends no authorization header
    QString model;   // used when the client names none
    std::chrono::milliseconds timeout{60000};
};

}  // namespace tarvex::server
