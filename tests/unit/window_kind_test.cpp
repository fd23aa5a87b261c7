#include "app/windowing/window_kind.h"
#include "app/main.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tarvex;

TEST(WindowKind, NamesAndTitleKeys) {
    EXPECT_EQ(windowKindName(WindowKind::hotkeysSettings), "hotkeysSettings");
    EXPECT_EQ(windowKindTitleKey(WindowKind::hotkeysSettings), "window.hotkeys");
    EXPECT_EQ(windowKindFromName("voiceSettings"), WindowKind::voiceSettings);
    EXPECT_EQ(windowKindFromName("voicesettings"), std::nullopt);
}

// Each kind is found again by its own name, and by nothing near it: names are what windows are
// started with, so two rows with one name would start one kind as the other.
TEST(WindowKind, EveryNameIsDistinctAndFindsItsOwnKindOnly) {
    std::set<QString> names;
    for (WindowKind kind : kAllWindowKinds) {
        const QString name = windowKindName(kind);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(names.insert(name).second) << "a name used twice";
        EXPECT_EQ(windowKindFromName(name), kind);
        EXPECT_EQ(windowKindFromName(name.toUpper()), std::nullopt);
        EXPECT_EQ(windowKindFromName(name + " "), std::nullopt);
    }
    EXPECT_EQ(windowKindFromName(""), std::nullopt);
    EXPECT_EQ(windowKindFromName("count"), std::nullopt);
}

// A value outside the enumerators (a cast, a corrupted byte) reads the main kind's row rather than
// whatever follows the table.
TEST(WindowKind, LookupsOutsideTheKindsGiveTheMainKind) {
    for (WindowKind odd :
         {WindowKind::count, static_cast<WindowKind>(99), static_cast<WindowKind>(-1)}) {
        EXPECT_EQ(descriptor(odd).kind, WindowKind::main);
        EXPECT_EQ(windowKindName(odd), "main");
        EXPECT_EQ(windowKindTitleKey(odd), "app.title");
        EXPECT_FALSE(subwindowSlot(odd).has_value());
        EXPECT_EQ(windowOptionsFor(odd).size, windowOptionsFor(WindowKind::main).size);
    }
}

// The main window has no slot; every other kind has exactly one, and the prewarm reaches each
// of them once.
TEST(WindowKind, EverySubwindowKindHasOneSlotAndIsPrewarmedOnce) {
    EXPECT_FALSE(subwindowSlot(WindowKind::main).has_value());
    std::set<WindowKind> prewarmed(kPrewarmOrder.begin(), kPrewarmOrder.end());
    EXPECT_EQ(prewarmed.size(), kPrewarmOrder.size());
    for (WindowKind kind : kAllWindowKinds) {
        if (kind == WindowKind::main) continue;
        SCOPED_TRACE(windowKindName(kind).toStdString());
        const auto slot = subwindowSlot(kind);
        ASSERT_TRUE(slot.has_value());
        EXPECT_EQ(kSubwindowKinds[*slot], kind);
        EXPECT_TRUE(prewarmed.count(kind));
    }
    EXPECT_EQ(kSubwindowKinds.size() + 1, kAllWindowKinds.size());
}
