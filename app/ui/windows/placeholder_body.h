#pragma once

#include "app/ui/windows/subwindow_body.h"

class QLabel;

namespace tarvex::ui {

// A body that shows only its window's title, muted: for kinds whose screen is not there.
class PlaceholderBody : public SubwindowBody {
    Q_OBJECT
public:
    explicit PlaceholderBody(SubwindowBodyContext context, QWidget* parent = nullptr);
    void showState(const StateView& state) override;
    QString shownText() const;

private:
    QLabel* label_;
};

// The `main` kind's body inside a subwindow frame: nothing at all.
class EmptyBody : public SubwindowBody {
    Q_OBJECT
public:
    using SubwindowBody::SubwindowBody;
    void showState(const StateView&) override {}
};

}  // namespace tarvex::ui
