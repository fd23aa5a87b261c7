// The app's résumé and job client against the real server endpoints.
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/server_link/auth_token_store.h"
#include "app/server_link/prompt_sources_client.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/http/http_api.h"
#include "tests/support/await.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_http_peer.h"
#include "tests/support/test_pdf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using namespace tarvex;
using tarvex::server::AssistantServer;
using tarvex::server::FetchPolicy;
using tarvex::server::HttpApi;
using tarvex::server::SessionServices;
using tarvex::server::SignInServices;
using tarvex::server::TokenSigner;
using tarvex::test::await;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct RealServerFixture : ::testing::Test {
    void start(FetchPolicy policy, bool signedIn = true) {
        api = std::make_unique<HttpApi>(policy, nullptr);
        server =
            std::make_unique<AssistantServer>([this](const QString& t) { return signer.verify(t); },
                                              SessionServices{}, SignInServices{}, api.get());
        const quint16 port = server->listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
        env.set("TARVEX_API_URL", QStringLiteral("http://127.0.0.1:%1").arg(port));
        if (signedIn) secrets->values.insert(AuthTokenStore::kTokenKey, signer.issue("ana"));
        await(tokens.init());
    }
    // The "extracted_text" member of a 200 answer.
    static std::string extractedText(const HttpTextResponse& response) {
        EXPECT_EQ(response.status, 200) << response.body.toStdString();
        const auto json = nlohmann::json::parse(response.body.toStdString(), nullptr, false);
        EXPECT_TRUE(json.is_object()) << response.body.toStdString();
        return json.is_object() ? json.value("extracted_text", "") : "";
    }

    TokenSigner signer{QByteArray(32, 's')};
    std::unique_ptr<HttpApi> api;
    std::unique_ptr<AssistantServer> server;
    tarvex::test::FakeEnvironment env;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens{secrets};
    QNetworkAccessManager network;
    PromptSourcesClient client{tokens, &network, AppConfig(env.lookup())};
};

}  // namespace

TEST_F(RealServerFixture, AResumeUploadedUnderANameWithASpaceComesBackAsText) {
    start(FetchPolicy::PublicOnly);
    const QByteArray pdf =
        tarvex::test::makePdf({{"Jane Doe", "Staff engineer"}, {"Led the Kafka migration"}});

    const std::string text =
        extractedText(await(client.extractResumeText(pdf, QStringLiteral("Jane Doe CV.pdf"))));

    EXPECT_THAT(text, HasSubstr("Jane Doe"));
    EXPECT_THAT(text, HasSubstr("Kafka migration"));
}

// The client writes the file name into the form as it is; names that break the quoting used to
// cost the upload ("the body has no part named file").
TEST_F(RealServerFixture, AResumeWhoseNameBreaksTheQuotingComesBackAsText) {
    start(FetchPolicy::PublicOnly);
    const QByteArray pdf = tarvex::test::makePdf({{"Jane Doe", "Led the Kafka migration"}});
    for (const char* name : {"my \"best\" CV.pdf", "cv\\", "\"", "a\\\"b.pdf"}) {
        const std::string text =
            extractedText(await(client.extractResumeText(pdf, QString::fromUtf8(name))));
        EXPECT_THAT(text, HasSubstr("Kafka migration")) << name;
    }
}

TEST_F(RealServerFixture, AJobPageOnLoopbackComesBackAsPlainText) {
    start(FetchPolicy::AllowPrivate);  // the page below lives on loopback
    tarvex::test::ScriptedHttpPeer page([](const tarvex::test::HttpRequestRecord&) {
        return tarvex::test::HttpReplyScript{
            200, "text/html; charset=utf-8",
            "<html><head><title>Jobs</title><script>track()</script></head><body>"
            "<h1>Senior Qt Developer</h1><p>Audio &amp; networking, remote.</p></body></html>",
            false};
    });

    const std::string text = extractedText(await(client.extractJobText(
        QStringLiteral("  ") + page.url(QStringLiteral("/vacancy/7")) + QStringLiteral(" "))));

    EXPECT_THAT(text, HasSubstr("Senior Qt Developer"));
    EXPECT_THAT(text, HasSubstr("Audio & networking"));
    EXPECT_THAT(text, Not(HasSubstr("<")));
    EXPECT_THAT(text, Not(HasSubstr("track()")));
    ASSERT_EQ(page.requests().size(), 1u);
    EXPECT_EQ(page.requests().front().path, "/vacancy/7");
}

TEST_F(RealServerFixture, WithoutATokenTheRefusalComesBackAsAStatus) {
    start(FetchPolicy::PublicOnly, /*signedIn=*/false);
    const QByteArray pdf = tarvex::test::makePdf({{"Jane Doe"}});

    const HttpTextResponse resume = await(client.extractResumeText(pdf, "cv.pdf"));
    const HttpTextResponse job = await(client.extractJobText("https://example.org/job"));

    EXPECT_EQ(resume.status, 401) << resume.body.toStdString();
    EXPECT_EQ(job.status, 401) << job.body.toStdString();
    EXPECT_THAT(resume.body.toStdString(), Not(HasSubstr("Jane Doe")));
}
