#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <utility>

namespace tarvex::server {

// What came back from an HTTP exchange that reached the peer.
struct HttpResult {
    int status = 0;
    QByteArray body;
};

// One POST made from a worker thread that may block: it runs its own event loop on the calling
// thread, so it never touches the server's network thread. Throws std::runtime_error naming
// `service` when the peer cannot be reached, the exchange fails or `timeout` passes (the request
// is aborted then). HTTP error statuses are returned, not thrown.
HttpResult blockingPost(const QString& service, QNetworkRequest request, const QByteArray& body,
                        std::chrono::milliseconds timeout);

// Reads a successful reply's body as it arrives; false stops reading (the request is aborted and
// what was read stands). May throw: the request is aborted and the exception passed on.
using BodyChunkReader = std::function<bool(const QByteArray& chunk)>;

// blockingPost for a reply read piece by piece: a 2xx reply's body goes to `onChunk` as it
// arrives and is not kept; any other status's body is kept whole, as blockingPost does.
HttpResult blockingPostStreamed(const QString& service, QNetworkRequest request,
                                const QByteArray& body, std::chrono::milliseconds timeout,
                                const BodyChunkReader& onChunk);

// A service's reply as JSON: a discarded value when it is not JSON, or when it nests deeper than
// kMaxJsonDepth (a parser recurses per level, and a hostile reply must not end the server).
nlohmann::json parseReplyJson(const QByteArray& body);

// Endpoint `path` ("/audio/transcriptions", "/chat/completions") of an OpenAI-compatible API
// given as its base ("https://api.openai.com", "…/v1") or as the full endpoint already.
QUrl openAiEndpoint(const QUrl& base, const QString& path);

// The error an OpenAI-compatible API answered with, short enough for a status line: its
// "error.message" when the body is that JSON, else the start of the body.
QString openAiErrorText(const QString& service, const HttpResult& result);

// A multipart/form-data body built by hand so that its bytes are fully known.
class MultipartBody {
public:
    MultipartBody();
    void addField(const QByteArray& name, const QByteArray& value);
    void addFile(const QByteArray& name, const QByteArray& fileName, const QByteArray& contentType,
                 const QByteArray& data);
    // The body with its closing boundary; call once after the parts are added.
    QByteArray finish();
    QByteArray contentType() const;

private:
    QByteArray boundary_;
    QByteArray body_;
};

}  // namespace tarvex::server
