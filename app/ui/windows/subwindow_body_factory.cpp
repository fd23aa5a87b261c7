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

#include <array>

namespace tarvex::ui {

namespace {

template <class Body>
SubwindowBody* make(const SubwindowBodyContext& context) {
    return new Body(context);
}

constexpr std::array kBodies = {
    SubwindowBodyEntry{WindowKind::settings, &make<SettingsBody>},
    SubwindowBodyEntry{WindowKind::history, &make<HistoryBody>},
    SubwindowBodyEntry{WindowKind::answer, &make<AnswerBody>},
    SubwindowBodyEntry{WindowKind::voiceSettings, &make<VoiceSettingsBody>},
    SubwindowBodyEntry{WindowKind::ttsSettings, &make<TtsSettingsBody>},
    SubwindowBodyEntry{WindowKind::hotkeysSettings, &make<HotkeysSettingsBody>},
    SubwindowBodyEntry{WindowKind::profile, &make<ProfileBody>},
    SubwindowBodyEntry{WindowKind::promptSources, &make<PromptSourcesBody>},
};

static_assert(!kindWithoutBody(kBodies), "a subwindow kind has no screen in kBodies");

}  // namespace

std::span<const SubwindowBodyEntry> subwindowBodies() {
    return kBodies;
}

QString bodyTableProblem(std::span<const SubwindowBodyEntry> table) {
    const auto missing = kindWithoutBody(table);
    if (!missing) return {};
    return QStringLiteral("the window kind \"%1\" has no screen in the subwindow body table")
        .arg(windowKindName(*missing));
}

SubwindowBody* bodyFor(const SubwindowBodyContext& context) {
    for (const SubwindowBodyEntry& entry : kBodies)
        if (entry.kind == context.kind && entry.make) return entry.make(context);
    return new EmptyBody(context);
}

}  // namespace tarvex::ui
