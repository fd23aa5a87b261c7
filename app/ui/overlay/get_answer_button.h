#pragma once

#include "app/ui/widgets/action_button.h"

namespace tarvex::ui {

// "Get hint" with the fixed "Ctrl+E" pill; while an answer is on its way a spinner and "…",
// and no press.
class GetAnswerButton : public ActionButton {
    Q_OBJECT
public:
    static inline const QString kShortcutPill = QStringLiteral("Ctrl+E");

    explicit GetAnswerButton(QWidget* parent = nullptr);

    // `enabled` is what the session allows; loading overrides it.
    void setState(bool loading, bool enabled, const QString& label);
    bool isLoading() const { return isBusy(); }
};

}  // namespace tarvex::ui
