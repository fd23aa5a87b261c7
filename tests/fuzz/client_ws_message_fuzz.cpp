// The client's reading of the server's realtime messages: one line of the input is one frame.
#include "app/server_link/auth_token_store.h"
#include "app/server_link/tarvex_ws_client.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tarvex;

namespace {

struct Rig {
    Rig() : tokens(nullptr), client(tokens) {
        client.onTranscript = [this](const QString& text) {
            TARVEX_FUZZ_CHECK(!text.isEmpty());
            ++deliveries;
        };
        client.onAnswer = [this](const QString& question, const QString& response,
                                 const std::optional<QString>&, const QString&) {
            TARVEX_FUZZ_CHECK(!question.isEmpty() && !response.isEmpty());
            ++deliveries;
        };
        client.onError = [this](const QString& error, const std::optional<QString>&) {
            TARVEX_FUZZ_CHECK(!error.isEmpty());
            ++deliveries;
        };
    }
    AuthTokenStore tokens;
    TarvexWsClient client;
    int deliveries = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    static Rig* rig = new Rig;
    for (const QByteArray& frame : fuzz::lines(data, size)) {
        rig->deliveries = 0;
        rig->client.handleMessage(QString::fromUtf8(frame));
        // One frame is one message: it reaches at most one callback, once.
        TARVEX_FUZZ_CHECK(rig->deliveries <= 1, QString::fromUtf8(frame));
    }
    // Reading messages never touches the connection state.
    TARVEX_FUZZ_CHECK(!rig->client.isConnected());
    return 0;
}
