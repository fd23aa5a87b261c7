#include "subwindow_body_factory.h"

#include "app/ui/windows/placeholder_body.h"

namespace tarvex::ui {

SubwindowBody* bodyFor(const SubwindowBodyContext& context) {
    switch (context.kind) {
        case WindowKind::main:
            return new EmptyBody(context);
        case WindowKind::settings:
        case WindowKind::history:
        case WindowKind::answer:
        case WindowKind::voiceSettings:
        case WindowKind::ttsSettings:
        case WindowKind::hotkeysSettings:
        case WindowKind::profile:
        case WindowKind::promptSources:
            break;
    }
    return new PlaceholderBody(context);
}

}  // namespace tarvex::ui
