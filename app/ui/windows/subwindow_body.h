#pragma once

#include "app/platform/url_opener/system_settings_address.h"
#include "app/ui/windows/pdf_file_dialog.h"
#include "app/windowing/main_window_calls.h"
#include "app/windowing/state_view.h"
#include "app/windowing/window_args.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tarvex {
class LocalizationService;
}

namespace tarvex::ui {

// What every subwindow screen gets: this window's texts, its kind, and the typed calls to the
// main window (which send nothing when the window has no main window id).
struct SubwindowBodyContext {
    LocalizationService* localization = nullptr;
    WindowKind kind = WindowKind::main;
    MainWindowCalls calls{nullptr, std::nullopt};
    // The window's desktop services; each has a default when empty. Types text into the
    // application the user works in and tells whether it was sent (none: never sent).
    std::function<QCoro::Task<bool>(QString text)> pasteTextAtCursor;
    // Where copied text goes (the window's clipboard); nothing is copied when empty.
    std::function<void(const QString& text)> copyToClipboard;
    // The system's file dialog by default.
    std::function<std::optional<PickedFile>(QWidget* parent, const QString& caption)> pickPdf;
    // Where to save an exported file: the system's save dialog by default; nothing when
    // cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& caption,
                                         const QString& suggestedName)>
        pickSavePath;
    // Whether the system has the privacy pages the settings window links to.
    bool systemPrivacyPages = hasSystemPrivacyPages(kThisPlatform);
};

// The screen of one subwindow kind inside the common frame. It reads only the state snapshot the
// main window pushed and acts only through `calls`.
class SubwindowBody : public QWidget {
    Q_OBJECT
public:
    explicit SubwindowBody(SubwindowBodyContext context, QWidget* parent = nullptr);
    ~SubwindowBody() override;

    // The latest snapshot (empty before the first one arrives). Also called after a language
    // change, so texts are looked up here.
    virtual void showState(const StateView& state) = 0;

protected:
    const SubwindowBodyContext& context() const { return context_; }

private:
    SubwindowBodyContext context_;
};

}  // namespace tarvex::ui
