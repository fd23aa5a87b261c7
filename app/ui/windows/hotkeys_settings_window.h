#pragma once

#include "app/preferences/hotkey_action.h"
#include "app/ui/windows/subwindow_body.h"

#include <array>
#include <optional>

class QLabel;

namespace tarvex::ui {

class ElidedLabel;
class TinyActionButton;

// The hotkeys window: the four configurable combinations as the main window reports them, a
// recorder that takes the next key press (the physical key and the modifiers held) for one row,
// and the main window's verdict on each change. While recording, Escape stops recording, the
// modifier keys only start being held, and the next other key press is the new combination; no
// shortcut of the window fires meanwhile.
class HotkeysSettingsBody : public SubwindowBody {
    Q_OBJECT
public:
    struct Row {
        ElidedLabel* name = nullptr;
        ElidedLabel* binding = nullptr;
        TinyActionButton* record = nullptr;
        TinyActionButton* reset = nullptr;
    };

    explicit HotkeysSettingsBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    std::optional<HotkeyAction> recordingAction() const { return recording_; }
    // The result line as shown; empty when there is none.
    QString resultText() const;
    bool resultIsSaved() const;
    const Row& row(HotkeyAction action) const { return rows_.at(std::size_t(action)); }

    void toggleRecording(HotkeyAction action);
    QCoro::Task<> reset(HotkeyAction action);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> record(HotkeyAction action, qint64 usage, Qt::KeyboardModifiers modifiers);
    void redraw();

    StateView state_;
    std::optional<HotkeyAction> recording_;
    std::optional<QString> resultKey_;
    std::optional<QString> resultDetail_;

    QLabel* title_;
    QLabel* hint_;
    std::array<Row, 4> rows_{};
    QLabel* result_;
};

}  // namespace tarvex::ui
