#include "get_answer_button.h"

namespace tarvex::ui {

GetAnswerButton::GetAnswerButton(QWidget* parent) : ActionButton(true, parent) {
    setObjectName(QStringLiteral("GetAnswerButton"));
    setIconName(QStringLiteral("auto_awesome"));
    setTrailingPill(kShortcutPill);
}

void GetAnswerButton::setState(bool loading, bool enabled, const QString& label) {
    setBusy(loading);
    setLabel(loading ? QStringLiteral("…") : label);
    setTrailingPill(loading ? QString() : kShortcutPill);
    setEnabled(enabled && !loading);
}

}  // namespace tarvex::ui
