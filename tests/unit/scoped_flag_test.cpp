#include "app/support/scoped_flag.h"

#include <gtest/gtest.h>

#include <QObject>

#include <stdexcept>

using tarvex::ScopedFlag;

namespace {

struct Owner : QObject {
    bool busy = false;
};

TEST(ScopedFlag, RaisesTheFlagForTheScopeAndLowersItHoweverTheScopeEnds) {
    Owner owner;
    {
        const ScopedFlag<Owner> mark(&owner, &Owner::busy);
        EXPECT_TRUE(owner.busy);
    }
    EXPECT_FALSE(owner.busy);

    EXPECT_THROW(
        {
            const ScopedFlag<Owner> mark(&owner, &Owner::busy);
            ASSERT_TRUE(owner.busy);
            throw std::runtime_error("start failed");
        },
        std::runtime_error);
    EXPECT_FALSE(owner.busy) << "a failed start leaves no mark behind";
}

// The owner goes while the scope still runs (a window closed during an awaited start): the flag
// went with it and must not be written. A write here is a use after free under AddressSanitizer.
TEST(ScopedFlag, LeavesAnOwnerThatWasDeletedDuringTheScopeAlone) {
    auto* owner = new Owner;
    QPointer<Owner> watch(owner);
    {
        const ScopedFlag<Owner> mark(owner, &Owner::busy);
        EXPECT_TRUE(owner->busy);
        delete owner;
        ASSERT_TRUE(watch.isNull());
    }
}

}  // namespace
