#include "app/server_link/deep_link_token.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/server_link/auth_token_store.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

using namespace tarvex;

struct ExtractCase {
    const char* name;
    QStringList args;
    std::optional<QString> token;
};

class ExtractToken : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractToken, FindsTheFirstQualifyingToken) {
    EXPECT_EQ(DeepLinkToken::extractTokenFromArgs(GetParam().args), GetParam().token);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractToken,
    ::testing::Values(
        ExtractCase{"moxelScheme", {"tarvex-moxel://auth/callback?token=a.b.c"}, "a.b.c"},
        ExtractCase{"tarvexScheme", {"tarvex://auth/callback?token=a.b.c"}, "a.b.c"},
        ExtractCase{"surroundingSpaces", {"  tarvex://auth/callback?token=t1  "}, "t1"},
        ExtractCase{"longerPath", {"tarvex://auth/callback/extra?token=t2"}, "t2"},
        ExtractCase{"pathPrefixOnly", {"tarvex://auth/callbacks?token=t3"}, "t3"},
        ExtractCase{"percentEncoded", {"tarvex://auth/callback?token=a%2Eb%20"}, "a.b"},
        ExtractCase{"otherHost", {"tarvex://login/callback?token=x"}, std::nullopt},
        ExtractCase{"otherPath", {"tarvex://auth/done?token=x"}, std::nullopt},
        ExtractCase{"otherScheme", {"https://auth/callback?token=x"}, std::nullopt},
        ExtractCase{"emptyToken", {"tarvex://auth/callback?token="}, std::nullopt},
        ExtractCase{"blankToken", {"tarvex://auth/callback?token=%20%20"}, std::nullopt},
        ExtractCase{"noToken", {"tarvex://auth/callback?code=1"}, std::nullopt},
        ExtractCase{
            "laterArgumentQualifies",
            {"--verbose", "tarvex://auth/done?token=x", "", "tarvex://auth/callback?token=late"},
            "late"},
        ExtractCase{"firstWins",
                    {"tarvex://auth/callback?token=first", "tarvex://auth/callback?token=second"},
                    "first"},
        ExtractCase{"notAUri", {"::::", "%%%"}, std::nullopt},
        ExtractCase{"nothing", {}, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DeepLinkToken, ImportStoresTheTokenAndLeavesItAloneWithoutOne) {
    auto secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore store(secrets);
    tarvex::test::await(store.init());
    tarvex::test::await(store.saveToken("old.to.ken"));

    tarvex::test::await(maybeImportTokenFromArgs({"tarvex://auth/done?token=x"}, store));
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "old.to.ken")
        << "no token, no change";

    tarvex::test::await(
        maybeImportTokenFromArgs({"tarvex://auth/callback?token=new.to.ken"}, store));
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "new.to.ken");
}
