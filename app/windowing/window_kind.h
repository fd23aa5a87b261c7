#pragma once

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace tarvex {

// The kinds of top-level windows, in index order. A new kind gets its row in kWindowKindTable
// below (the compiler refuses the build until it has one) and its screen in the subwindow body
// table.
enum class WindowKind {
    main,
    settings,
    history,
    answer,
    voiceSettings,
    ttsSettings,
    hotkeysSettings,
    profile,
    promptSources,
    // Not a kind: how many there are. Stays last.
    count,
};

inline constexpr std::size_t kWindowKindCount = static_cast<std::size_t>(WindowKind::count);

struct WindowSize {
    int width = 0;
    int height = 0;
};

// Where a subwindow sits beside the main window until the user moves it.
enum class Attachment {
    // The main window itself.
    none,
    rightOfMain,
    // Left of the settings window, wherever that one is.
    leftOfSettings,
    leftOfMain,
};

// Everything the program knows about one kind of window.
struct WindowKindDescriptor {
    WindowKind kind = WindowKind::main;
    // The name on the wire ("main", "voiceSettings", ...).
    const char* name = "";
    // Translation key of the window title.
    const char* titleKey = "";
    // The size the window is created with; placement works with it too, the real one is never
    // read.
    WindowSize initialSize;
    WindowSize minimumSize;
    // Whether the main window's subwindow manager keeps a slot for it.
    bool subwindow = false;
    // Subwindows are created hidden at start-up, lowest rank first.
    int prewarmRank = 0;
    Attachment attachment = Attachment::none;
    // The state goes out at once when the window is opened, not after the push debounce.
    bool pushesStateWhenOpened = false;
};

// One row per kind, in enumerator order.
inline constexpr std::array<WindowKindDescriptor, kWindowKindCount> kWindowKindTable = {{
    {.kind = WindowKind::main,
     .name = "main",
     .titleKey = "app.title",
     .initialSize = {380, 700},
     .minimumSize = {340, 360}},
    {.kind = WindowKind::settings,
     .name = "settings",
     .titleKey = "window.settings",
     .initialSize = {420, 520},
     .minimumSize = {420, 360},
     .subwindow = true,
     .prewarmRank = 0,
     .attachment = Attachment::leftOfMain,
     .pushesStateWhenOpened = true},
    {.kind = WindowKind::history,
     .name = "history",
     .titleKey = "window.history",
     .initialSize = {640, 620},
     .minimumSize = {460, 420},
     .subwindow = true,
     .prewarmRank = 2,
     .attachment = Attachment::rightOfMain},
    {.kind = WindowKind::answer,
     .name = "answer",
     .titleKey = "window.answer",
     .initialSize = {560, 520},
     .minimumSize = {420, 360},
     .subwindow = true,
     .prewarmRank = 1,
     .attachment = Attachment::rightOfMain},
    {.kind = WindowKind::voiceSettings,
     .name = "voiceSettings",
     .titleKey = "window.voiceSettings",
     .initialSize = {420, 600},
     .minimumSize = {420, 360},
     .subwindow = true,
     .prewarmRank = 6,
     .attachment = Attachment::leftOfSettings},
    {.kind = WindowKind::ttsSettings,
     .name = "ttsSettings",
     .titleKey = "window.ttsSettings",
     .initialSize = {420, 520},
     .minimumSize = {420, 420},
     .subwindow = true,
     .prewarmRank = 5,
     .attachment = Attachment::leftOfMain},
    {.kind = WindowKind::hotkeysSettings,
     .name = "hotkeysSettings",
     .titleKey = "window.hotkeys",
     .initialSize = {460, 420},
     .minimumSize = {420, 320},
     .subwindow = true,
     .prewarmRank = 7,
     .attachment = Attachment::leftOfSettings},
    {.kind = WindowKind::profile,
     .name = "profile",
     .titleKey = "window.profile",
     .initialSize = {460, 360},
     .minimumSize = {420, 320},
     .subwindow = true,
     .prewarmRank = 4,
     .attachment = Attachment::leftOfMain},
    {.kind = WindowKind::promptSources,
     .name = "promptSources",
     .titleKey = "window.promptSources",
     .initialSize = {420, 560},
     .minimumSize = {420, 360},
     .subwindow = true,
     .prewarmRank = 3,
     .attachment = Attachment::leftOfMain},
}};

namespace window_kind_detail {

constexpr bool rowsInEnumeratorOrder() {
    for (std::size_t i = 0; i < kWindowKindTable.size(); ++i)
        if (kWindowKindTable[i].kind != static_cast<WindowKind>(i)) return false;
    return true;
}

constexpr bool rowsComplete() {
    for (const WindowKindDescriptor& d : kWindowKindTable) {
        if (d.name[0] == '\0' || d.titleKey[0] == '\0') return false;
        if (d.initialSize.width <= 0 || d.initialSize.height <= 0) return false;
        if (d.minimumSize.width <= 0 || d.minimumSize.height <= 0) return false;
        if (d.minimumSize.width > d.initialSize.width) return false;
        if (d.minimumSize.height > d.initialSize.height) return false;
        // Only the main window stays where it is put; every subwindow is placed beside it.
        if (d.subwindow != (d.attachment != Attachment::none)) return false;
    }
    return true;
}

constexpr bool prewarmRanksDistinct() {
    for (const WindowKindDescriptor& a : kWindowKindTable)
        for (const WindowKindDescriptor& b : kWindowKindTable)
            if (&a != &b && a.subwindow && b.subwindow && a.prewarmRank == b.prewarmRank)
                return false;
    return true;
}

constexpr std::size_t subwindowCount() {
    std::size_t n = 0;
    for (const WindowKindDescriptor& d : kWindowKindTable) n += d.subwindow ? 1 : 0;
    return n;
}

}  // namespace window_kind_detail

// A missing row leaves a zeroed one behind, which names the main kind in the wrong place.
static_assert(window_kind_detail::rowsInEnumeratorOrder(),
              "kWindowKindTable needs one row per WindowKind, in enumerator order");
static_assert(window_kind_detail::rowsComplete(),
              "every kWindowKindTable row needs a name, a title key, a minimum size within its "
              "initial size, and an attachment exactly when it is a subwindow");
static_assert(window_kind_detail::prewarmRanksDistinct(),
              "two subwindow kinds share a prewarm rank");

// The row of a kind; a value outside the enumerators gives the main kind's row.
constexpr const WindowKindDescriptor& descriptor(WindowKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < kWindowKindTable.size() ? kWindowKindTable[i] : kWindowKindTable[0];
}

// Every kind, in index order.
inline constexpr std::array<WindowKind, kWindowKindCount> kAllWindowKinds = [] {
    std::array<WindowKind, kWindowKindCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = kWindowKindTable[i].kind;
    return out;
}();

// The kinds with a slot in the subwindow manager, in slot (index) order.
inline constexpr std::array<WindowKind, window_kind_detail::subwindowCount()> kSubwindowKinds = [] {
    std::array<WindowKind, window_kind_detail::subwindowCount()> out{};
    std::size_t n = 0;
    for (const WindowKindDescriptor& d : kWindowKindTable)
        if (d.subwindow) out[n++] = d.kind;
    return out;
}();

// The subwindow kinds in the order they are prewarmed.
inline constexpr std::array<WindowKind, kSubwindowKinds.size()> kPrewarmOrder = [] {
    std::array<WindowKind, kSubwindowKinds.size()> out = kSubwindowKinds;
    std::sort(out.begin(), out.end(), [](WindowKind a, WindowKind b) {
        return descriptor(a).prewarmRank < descriptor(b).prewarmRank;
    });
    return out;
}();

// A kind's place in kSubwindowKinds; nothing for the main kind.
constexpr std::optional<std::size_t> subwindowSlot(WindowKind kind) {
    for (std::size_t i = 0; i < kSubwindowKinds.size(); ++i)
        if (kSubwindowKinds[i] == kind) return i;
    return std::nullopt;
}

// The kind's name on the wire ("main", "voiceSettings", ...).
QString windowKindName(WindowKind kind);
// Exact, case-sensitive match of a name.
std::optional<WindowKind> windowKindFromName(const QString& name);
// Translation key of the kind's window title.
QString windowKindTitleKey(WindowKind kind);

}  // namespace tarvex
