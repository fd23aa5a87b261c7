#include "profile_window.h"

#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/info_row.h"
#include "app/ui/widgets/scroll_column.h"
#include "app/ui/windows/body_support.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvex::ui {

ProfileBody::ProfileBody(SubwindowBodyContext context, QWidget* parent)
    : SubwindowBody(std::move(context), parent),
      title_(new QLabel),
      help_(new QLabel),
      status_(new InfoRow),
      ready_(new QLabel),
      signIn_(new ActionButton(true)),
      signOut_(new ActionButton(false)) {
    title_->setObjectName(QStringLiteral("BodyTitle"));
    help_->setObjectName(QStringLiteral("NoteText"));
    ready_->setObjectName(QStringLiteral("ReadyText"));
    for (QLabel* label : {title_, help_, ready_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    signIn_->setIconName(QStringLiteral("login"));
    signOut_->setIconName(QStringLiteral("logout"));
    status_->setObjectName(QStringLiteral("ProfileStatus"));

    auto* scroll = new ScrollColumn(12, this);
    QVBoxLayout* column = scroll->column();
    column->addWidget(title_);
    column->addWidget(help_);
    column->addWidget(status_);
    column->addWidget(ready_);
    column->addSpacing(2);
    column->addWidget(signIn_);
    column->addWidget(signOut_);
    column->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    const MainWindowCalls calls = this->context().calls;
    // Both are best effort: the result comes back as the sign-in state of a later push.
    connect(signIn_, &QAbstractButton::clicked, this, [calls] {
        [](QCoro::Task<Value> c) -> QCoro::Task<> {
            co_await attempt(std::move(c), "profile");
        }(calls.openLogin());
    });
    connect(signOut_, &QAbstractButton::clicked, this, [calls] {
        [](QCoro::Task<Value> c) -> QCoro::Task<> {
            co_await attempt(std::move(c), "profile");
        }(calls.signOut());
    });
}

void ProfileBody::showState(const StateView& state) {
    const LocalizationService* l = context().localization;
    const bool signedIn = state.isSignedIn();
    title_->setText(uiText(l, "window.profile"));
    help_->setText(uiText(l, "profile.help.windows"));
    status_->setLabel(uiText(l, "profile.status"));
    status_->setValue(uiText(l, signedIn ? "profile.signedIn" : "profile.notSignedIn"));
    ready_->setText(uiText(l, "profile.ready"));
    ready_->setVisible(signedIn);
    signIn_->setLabel(uiText(l, "profile.signIn"));
    signIn_->setVisible(!signedIn);
    signOut_->setLabel(uiText(l, "profile.signOut"));
    signOut_->setVisible(signedIn);
}

}  // namespace tarvex::ui
