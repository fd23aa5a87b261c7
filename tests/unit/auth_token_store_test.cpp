#include "app/server_link/auth_token_store.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tarvex;
using tarvex::test::await;

struct TokenShape {
    const char* token;
    bool signedIn;
};

class SignedTokenTest : public ::testing::TestWithParam<TokenShape> {};

TEST_P(SignedTokenTest, CountsDotSeparatedParts) {
    EXPECT_EQ(AuthTokenStore::looksLikeSignedToken(GetParam().token), GetParam().signedIn);
}

INSTANTIATE_TEST_SUITE_P(Table, SignedTokenTest,
                         ::testing::Values(TokenShape{"a.b.c", true}, TokenShape{"a.b", true},
                                           TokenShape{"a.", true}, TokenShape{"..", true},
                                           TokenShape{" a.b.c ", true}, TokenShape{"abc", false},
                                           TokenShape{"a.b.c.d", false}, TokenShape{"", false},
                                           TokenShape{"   ", false}));

struct TokenStoreFixture : ::testing::Test {
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore store{secrets};
};

TEST_F(TokenStoreFixture, BeforeInitReadsSignedOutAndSkipsWritesButAnnounces) {
    secrets->values.insert(AuthTokenStore::kTokenKey, "a.b.c");
    QSignalSpy spy(&store, &AuthTokenStore::changes);
    EXPECT_EQ(store.currentToken(), "");
    EXPECT_FALSE(store.isSignedIn());
    await(store.saveToken("x.y.z"));
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "a.b.c");
    ASSERT_TRUE(tarvex::test::runUntil([&] { return spy.count() == 1; }));
}

TEST_F(TokenStoreFixture, InitLoadsOnceAndTrims) {
    secrets->values.insert(AuthTokenStore::kTokenKey, "  a.b.c \n");
    await(store.init());
    await(store.init());
    EXPECT_EQ(secrets->reads, 1);
    EXPECT_EQ(store.currentToken(), "a.b.c");
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_EQ(store.currentLikelySignedTokenOrEmpty(), "a.b.c");
}

TEST_F(TokenStoreFixture, SaveTrimsStoresAndAnnouncesAsynchronously) {
    await(store.init());
    QSignalSpy spy(&store, &AuthTokenStore::changes);
    auto task = store.saveToken("  h.p.s  ");
    EXPECT_EQ(spy.count(), 0);
    await(std::move(task));
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "h.p.s");
    EXPECT_EQ(store.currentToken(), "h.p.s");
    ASSERT_TRUE(tarvex::test::runUntil([&] { return spy.count() == 1; }));
}

TEST_F(TokenStoreFixture, BlankSaveChangesNothingAndStaysQuiet) {
    await(store.init());
    await(store.saveToken("a.b.c"));
    QSignalSpy spy(&store, &AuthTokenStore::changes);
    tarvex::test::drainEvents();
    spy.clear();
    await(store.saveToken("   "));
    tarvex::test::drainEvents();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(store.currentToken(), "a.b.c");
}

TEST_F(TokenStoreFixture, ClearAnnouncesEvenWhenNothingWasStored) {
    await(store.init());
    QSignalSpy spy(&store, &AuthTokenStore::changes);
    await(store.clearToken());
    ASSERT_TRUE(tarvex::test::runUntil([&] { return spy.count() == 1; }));
    EXPECT_FALSE(secrets->values.contains(AuthTokenStore::kTokenKey));
}

TEST_F(TokenStoreFixture, ClearIfNotJwtRemovesOnlyMisshapenTokens) {
    await(store.init());
    await(store.saveToken("a.b.c.d"));
    EXPECT_FALSE(store.isSignedIn());
    EXPECT_EQ(store.currentLikelySignedTokenOrEmpty(), "");
    await(store.clearIfNotJwt());
    EXPECT_EQ(store.currentToken(), "");
    EXPECT_FALSE(secrets->values.contains(AuthTokenStore::kTokenKey));

    await(store.saveToken("a.b.c"));
    await(store.clearIfNotJwt());
    EXPECT_EQ(store.currentToken(), "a.b.c");
}

TEST_F(TokenStoreFixture, AFailedWriteStillHoldsTheTokenForThisRun) {
    await(store.init());
    secrets->failWrites = true;
    await(store.saveToken("a.b.c"));
    EXPECT_EQ(store.currentToken(), "a.b.c");
}
