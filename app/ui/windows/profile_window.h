#pragma once

#include "app/ui/windows/subwindow_body.h"

class QLabel;

namespace tarvex::ui {

class ActionButton;
class InfoRow;

// The profile window: whether the program is signed in, and the way to sign in through the
// browser or to sign out. A sign-in finished in the browser shows up with the next pushed state.
class ProfileBody : public SubwindowBody {
    Q_OBJECT
public:
    explicit ProfileBody(SubwindowBodyContext context, QWidget* parent = nullptr);

    void showState(const StateView& state) override;

    InfoRow* statusRow() const { return status_; }
    QLabel* readyText() const { return ready_; }
    ActionButton* signInButton() const { return signIn_; }
    ActionButton* signOutButton() const { return signOut_; }

private:
    QLabel* title_;
    QLabel* help_;
    InfoRow* status_;
    QLabel* ready_;
    ActionButton* signIn_;
    ActionButton* signOut_;
};

}  // namespace tarvex::ui
