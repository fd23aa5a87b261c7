#pragma once

#include "app/ui/windows/subwindow_body.h"

class QLabel;

namespace tarvex::ui {

class BusySpinner;
class CapsuleIconButton;
class ElidedLabel;
class SubwindowBox;
class ToggleSwitch;

// The answer window: the current answer at a size the user picks (11 to 20, 14 at first, kept
// while the window lives), pasted into the application the user works in or copied, and the
// switch that turns speech output on or off. The switch shows what the main window last pushed.
class AnswerBody : public SubwindowBody {
    Q_OBJECT
public:
    static constexpr double kInitialTextSize = 14;
    static constexpr double kMinTextSize = 11;
    static constexpr double kMaxTextSize = 20;

    explicit AnswerBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    double textSize() const { return textSize_; }
    QString headerText() const;
    // Trims; pastes when there is text, and copies it when the paste was not sent.
    QCoro::Task<> pasteOrCopyAnswer(QString text);
    void copyToClipboard(const QString& text);

    CapsuleIconButton* smallerButton() const { return smaller_; }
    CapsuleIconButton* largerButton() const { return larger_; }
    CapsuleIconButton* pasteButton() const { return paste_; }
    CapsuleIconButton* copyButton() const { return copy_; }
    ToggleSwitch* speechSwitch() const { return speech_; }
    QWidget* loadingRow() const { return loading_; }
    SubwindowBox* answerBox() const { return box_; }

private:
    void setTextSize(double size);
    QCoro::Task<> switchSpeech(bool on);

    double textSize_ = kInitialTextSize;
    QString answer_;
    ElidedLabel* header_;
    CapsuleIconButton* smaller_;
    CapsuleIconButton* larger_;
    CapsuleIconButton* paste_;
    CapsuleIconButton* copy_;
    QLabel* speechLabel_;
    ToggleSwitch* speech_;
    QWidget* loading_;
    QLabel* loadingText_;
    SubwindowBox* box_;
};

}  // namespace tarvex::ui
