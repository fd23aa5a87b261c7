#include "subwindow_body_factory.h"

#include "app/ui/windows/answer_window.h"
#include "app/ui/windows/history_window.h"
#include "app/ui/windows/hotkeys_settings_window.h"
#include "app/ui/windows/placeholder_body.h"
#include "app/ui/windows/profile_window.h"
#include "app/ui/windows/prompt_sources_window.h"
#include "app/ui/windows/settings_window.h"
#include "app/ui/windows/tts_settings_window.h"
#include "app/ui/windows/voice_settings_window.h"

namespace tarvex::ui {

SubwindowBody* bodyFor(const SubwindowBodyContext& context) {
    switch (context.kind) {
        case WindowKind::main:
            return new EmptyBody(context);
        case WindowKind::settings:
            return new SettingsBody(context);
        case WindowKind::history:
            return new HistoryBody(context);
        case WindowKind::answer:
            return new AnswerBody(context);
        case WindowKind::voiceSettings:
            return new VoiceSettingsBody(context);
        case WindowKind::ttsSettings:
            return new TtsSettingsBody(context);
        case WindowKind::hotkeysSettings:
            return new HotkeysSettingsBody(context);
        case WindowKind::profile:
            return new ProfileBody(context);
        case WindowKind::promptSources:
            return new PromptSourcesBody(context);
    }
    return new EmptyBody(context);
}

}  // namespace tarvex::ui
