#pragma once

#include "app/ui/windows/subwindow_body.h"

class QLabel;

namespace tarvex::ui {

class SubwindowBox;

// The history window: the whole transcript of the running interview, or the last dictation, in a
// box that follows the end as the text grows.
class HistoryBody : public SubwindowBody {
    Q_OBJECT
public:
    static constexpr double kTextSize = 12.5;

    explicit HistoryBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    QString title() const;
    SubwindowBox* box() const { return box_; }

private:
    QLabel* title_;
    SubwindowBox* box_;
};

}  // namespace tarvex::ui
