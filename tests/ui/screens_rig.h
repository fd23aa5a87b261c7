#pragma once

// A subwindow screen against a probe main window in a real multi-window facility (offscreen):
// the probe records every call and answers with what the test sets; the screen's desktop
// services (paste, clipboard, file picker) are fakes.

#include "app/localization/localization_service.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/ui/theme/style_sheet.h"
#include "app/ui/theme/tarvex_theme.h"
#include "app/ui/windows/subwindow_body.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tarvex::test {

struct MainCall {
    QString method;
    Value argument;
};

struct ScreenRig {
    explicit ScreenRig(bool withMainWindow = true, const QString& locale = QStringLiteral("en-US"))
        : preferences(std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"))),
          localization(preferences, [locale] { return locale; }) {
        await(localization.ensureLoaded());
        facility = std::make_unique<MultiWindowFacility>(
            [](WindowId, const QString&) -> MultiWindowFacility::CreatedWindow {
                auto* widget = new QWidget;
                return {widget, std::unique_ptr<QObject>(widget)};
            });
        facility->createWindow(QStringLiteral("{}"));
        facility->setMethodHandler(0, [this](QString method, Value argument) -> QCoro::Task<Value> {
            calls.push_back({method, argument});
            if (failCalls) throw MultiWindowError("the main window is gone");
            co_return reply ? reply(method, argument) : Value(QString::fromLatin1(calls::kOk));
        });
        context.localization = &localization;
        context.calls = MainWindowCalls(facility.get(),
                                        withMainWindow ? std::optional<WindowId>(0) : std::nullopt);
        context.copyToClipboard = [this](const QString& text) { clipboard.push_back(text); };
        context.pasteTextAtCursor = [this](QString text) -> QCoro::Task<bool> {
            pasted.push_back(text);
            co_return pasteSucceeds;
        };
        context.pickPdf = [this](QWidget*, const QString&) { return picked; };
        context.pickSavePath = [this](QWidget*, const QString&, const QString& suggested) {
            suggestedSaveNames.push_back(suggested);
            return savePath;
        };
    }

    // Shows the screen in a frame with the program's look, sized like its window.
    template <typename Body>
    Body* mount(WindowKind kind, QSize size) {
        context.kind = kind;
        auto* body = new Body(context);
        frame = std::make_unique<QWidget>();
        frame->setFont(theme::TarvexTheme::light().bodyFont());
        frame->setStyleSheet(theme::styleSheet());
        body->setParent(frame.get());
        body->setGeometry(QRect(QPoint(0, 0), size));
        frame->resize(size);
        frame->show();
        drainEvents();
        return body;
    }

    std::vector<MainCall> callsNamed(const char* method) const {
        std::vector<MainCall> out;
        for (const MainCall& c : calls)
            if (c.method == QLatin1String(method)) out.push_back(c);
        return out;
    }
    QStringList methods() const {
        QStringList out;
        for (const MainCall& c : calls) out << c.method;
        return out;
    }
    // Waits until the probe has received `count` calls in all.
    bool waitForCalls(std::size_t count) {
        return runUntil([&] { return calls.size() >= count; });
    }

    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> preferences;
    LocalizationService localization;
    std::unique_ptr<MultiWindowFacility> facility;
    ui::SubwindowBodyContext context;
    std::unique_ptr<QWidget> frame;

    std::vector<MainCall> calls;
    std::function<Value(const QString& method, const Value& argument)> reply;
    bool failCalls = false;
    std::vector<QString> clipboard;
    std::vector<QString> pasted;
    bool pasteSucceeds = true;
    std::optional<ui::PickedFile> picked;
    // What the save dialog answers, and the names it was offered.
    std::optional<QString> savePath;
    std::vector<QString> suggestedSaveNames;
};

}  // namespace tarvex::test
