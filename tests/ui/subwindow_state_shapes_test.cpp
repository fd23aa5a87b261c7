// Every subwindow screen, alive, while the state its main window pushes is bent out of shape:
// each member of a realistic snapshot, at every depth, replaced by values of every JSON type,
// extreme numbers, very long and very deeply nested values. Each push must be taken without a
// crash and kept exactly as sent; a push that is not an object must leave the last state alone;
// and once the realistic state comes back, every screen must show what it showed before.
#include "app/localization/localization_service.h"
#include "app/main.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/ui/windows/subwindow_body.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"
#include "tests/ui/realistic_state.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

struct Window {
    WindowKind kind;
    std::unique_ptr<FakeWindowManager> manager;
    std::unique_ptr<SubwindowRoot> root;
};

class SubwindowStateShapes : public ::testing::Test {
protected:
    SubwindowStateShapes()
        : preferences_(std::make_shared<PreferencesStore>(dir_.filePath("tarvex.ini"))),
          localization_(preferences_, [] { return QStringLiteral("en-US"); }),
          facility_([](WindowId, const QString&) -> MultiWindowFacility::CreatedWindow {
              auto* widget = new QWidget;
              return {widget, std::unique_ptr<QObject>(widget)};
          }) {
        await(localization_.ensureLoaded());
        for (WindowKind kind : kAllWindowKinds) {
            if (kind == WindowKind::main) continue;
            Window w{kind, std::make_unique<FakeWindowManager>(journal_), nullptr};
            SubwindowServices services;
            services.localization = &localization_;
            services.window = w.manager.get();
            services.facility = &facility_;
            services.ownId = facility_.createWindow(QStringLiteral("{}"))->id();
            // No main window: the state comes only from the pushes of the test.
            w.root = std::make_unique<SubwindowRoot>(std::move(services),
                                                     WindowArgs(kind, std::nullopt));
            w.root->resize(windowOptionsFor(kind).size);
            w.root->show();
            await(w.root->init());
            windows_.push_back(std::move(w));
        }
    }

    // Pushes one text to every window as the main window's "update" would.
    void push(const std::string& text) {
        for (Window& w : windows_) {
            const Value answer = await(w.root->host().handleCall(
                QString::fromLatin1(calls::kUpdate), Value(QString::fromStdString(text))));
            ASSERT_TRUE(answer.isString() && answer.toString() == QLatin1String(calls::kOk))
                << windowKindName(w.kind).toStdString();
        }
        drainEvents();
    }

    // What each screen shows in words: labels, buttons and editors that are visible.
    std::vector<QStringList> shownTexts() const {
        std::vector<QStringList> out;
        for (const Window& w : windows_) {
            QStringList texts;
            for (QWidget* widget : w.root->findChildren<QWidget*>()) {
                if (!widget->isVisibleTo(w.root.get())) continue;
                if (auto* label = qobject_cast<QLabel*>(widget))
                    texts << label->text();
                else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                    texts << button->text();
                else if (auto* line = qobject_cast<QLineEdit*>(widget))
                    texts << line->text();
                else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
                    texts << plain->toPlainText();
                else if (auto* rich = qobject_cast<QTextEdit*>(widget))
                    texts << rich->toPlainText();
            }
            out.push_back(texts);
        }
        return out;
    }

    // The state the screens must keep: what was pushed, without the voice list where a window
    // does not show it.
    static Json keptBy(WindowKind kind, Json state) {
        if (kind != WindowKind::ttsSettings) state.erase("ttsVoices");
        return state;
    }

    QTemporaryDir dir_;
    std::shared_ptr<PreferencesStore> preferences_;
    LocalizationService localization_;
    MultiWindowFacility facility_;
    Journal journal_;
    std::vector<Window> windows_;
};

// A NUL, a right-to-left override, Hebrew and an emoji.
constexpr char kMixedScripts[] =
    "a\0b \xe2\x80\xae\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80";

// Values of every shape a member could wrongly carry.
std::vector<Json> oddValues() {
    Json deep = Json::array();
    for (int i = 0; i < 5000; ++i) deep = Json::array({std::move(deep)});
    return {
        nullptr,
        true,
        0,
        -1,
        std::int64_t(4294967297),
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(),
        1e308,
        -1e308,
        0.5,
        "",
        "x",
        std::string(100000, 'W'),
        std::string(kMixedScripts, sizeof kMixedScripts - 1),
        Json::array(),
        Json::array({1, "a", nullptr, Json::object()}),
        Json::object(),
        Json::object({{"x", Json::object()}}),
        deep,
    };
}

// Every place in a state: each member of each object and the first element of each array.
void collectPaths(const Json& value, const Json::json_pointer& at,
                  std::vector<Json::json_pointer>& out) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            out.push_back(at / key);
            collectPaths(member, at / key, out);
        }
    } else if (value.is_array() && !value.empty()) {
        out.push_back(at / 0);
        collectPaths(value[0], at / 0, out);
    }
}

}  // namespace

TEST_F(SubwindowStateShapes, EveryMemberOfAnyShapeIsTakenAndTheScreensComeBack) {
    const Json realistic = realisticState(AppLanguage::en);
    push(realistic.dump());
    const std::vector<QStringList> before = shownTexts();
    ASSERT_EQ(before.size(), windows_.size());
    for (const QStringList& texts : before) ASSERT_FALSE(texts.join(QString()).isEmpty());

    std::vector<Json::json_pointer> paths;
    collectPaths(realistic, Json::json_pointer(), paths);
    ASSERT_GT(paths.size(), 40u);  // the walk reached the nested records
    const std::vector<Json> values = oddValues();
    for (const Json::json_pointer& path : paths) {
        for (const Json& value : values) {
            Json bent = realistic;
            bent[path] = value;
            push(bent.dump());
            if (HasFatalFailure()) return;
            for (const Window& w : windows_)
                ASSERT_TRUE(w.root->host().state().json() == keptBy(w.kind, bent))
                    << windowKindName(w.kind).toStdString() << " at " << path.to_string();
        }
        // A state that misled a screen must not stick once the right one is back.
        push(realistic.dump());
        const std::vector<QStringList> after = shownTexts();
        for (std::size_t i = 0; i < windows_.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << windowKindName(windows_[i].kind).toStdString()
                                           << " after odd values at " << path.to_string();
    }
}

TEST_F(SubwindowStateShapes, APushThatIsNoObjectLeavesTheLastStateOnScreen) {
    const Json realistic = realisticState(AppLanguage::ru);
    push(realistic.dump());
    const std::vector<QStringList> before = shownTexts();
    const std::string dumped = realistic.dump();
    const std::vector<std::string> pushes = {
        "",
        "null",
        "[]",
        "[{\"isSignedIn\": true}]",
        "\"{}\"",
        "42",
        dumped.substr(0, dumped.size() / 2),                  // cut off in the middle
        dumped + "}",                                         // one brace too many
        "{\"isSignedIn\": true,}",                            // a trailing comma
        std::string(100000, '[') + std::string(100000, ']'),  // deep, but not an object
    };
    for (const std::string& text : pushes) {
        push(text);
        if (HasFatalFailure()) return;
        for (const Window& w : windows_)
            ASSERT_TRUE(w.root->host().state().json() == keptBy(w.kind, realistic))
                << windowKindName(w.kind).toStdString() << " took " << text.substr(0, 60);
        EXPECT_EQ(shownTexts(), before) << text.substr(0, 60);
    }
}
