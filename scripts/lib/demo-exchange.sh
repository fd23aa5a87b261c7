# The spoken exchange of `run-local --demo`, played to a running tarvex the way a user would
# drive it: hotkeys typed with xdotool on its display, speech made with espeak-ng and played
# with paplay into the call (the default sink) and, in the private PulseAudio session of
# pulse-session.sh, into the virtual microphone.

DEMO_QUESTION="Tell me about the last project you worked on. What was the hardest problem there?"
DEMO_REPLY="I built a cache for the search service. The hardest part was invalidation."

demo_note() { echo "run-local: demo: $*"; }

# demo_say TEXT [SINK]: speaks TEXT into SINK (the default sink without one) and returns once
# it has been played.
demo_say() {
    local wav
    wav="$(mktemp "${TMPDIR:-/tmp}/tarvex-demo.XXXXXX.wav")"
    espeak-ng -s 140 -w "$wav" "$1"
    paplay ${2:+"--device=$2"} "$wav" || demo_note "paplay could not play into ${2:-the default sink}"
    rm -f "$wav"
}

# demo_until SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds; fails after SECONDS.
demo_until() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

demo_pressed_count() { grep -c "\[hotkeys\] pressed: $2\$" "$1" || true; }
demo_pressed_since() { [ "$(demo_pressed_count "$1" "$2")" -gt "$3" ]; }

# demo_press LOG KEYS ACTION: types KEYS until tarvex logs that ACTION's hotkey was pressed (a key
# typed before tarvex has grabbed its hotkeys goes nowhere).
demo_press() {
    local before _
    for _ in $(seq 1 30); do
        before="$(demo_pressed_count "$1" "$3")"
        xdotool key "$2"
        demo_until 2 demo_pressed_since "$1" "$3" "$before" && return 0
    done
    return 1
}

demo_window_shown() { [ -n "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null)" ]; }

# demo_recording PID COUNT: PID records from at least COUNT sources.
demo_recording() {
    [ "$(pactl list source-outputs 2>/dev/null | grep -c "application.process.id = \"$1\"")" \
        -ge "$2" ]
}

# play_demo_exchange TARVEX_PID TARVEX_LOG
play_demo_exchange() {
    local pid="$1" log="$2" tool
    for tool in xdotool espeak-ng paplay pactl; do
        if ! command -v "$tool" >/dev/null; then
            demo_note "$tool is missing (scripts/install-deps installs it); no demo"
            return 1
        fi
    done
    if [ -z "${DISPLAY:-}" ]; then
        demo_note "xdotool needs an X display (this is Wayland only); no demo"
        return 1
    fi
    if ! demo_until 90 demo_window_shown "$pid"; then
        demo_note "tarvex never showed its window; see $log"
        return 1
    fi
    if ! demo_press "$log" ctrl+shift+s primaryAction; then
        demo_note "tarvex did not take Ctrl+Shift+S; see $log"
        return 1
    fi
    demo_note "started an interview (Ctrl+Shift+S)"
    if ! demo_until 60 demo_recording "$pid" 1; then
        demo_note "the interview did not start recording; see $log"
        return 1
    fi
    # The call (loopback of the default sink) starts beside the microphone, unless system
    # audio is off or unavailable.
    demo_until 10 demo_recording "$pid" 2 || true
    # The capture has just opened: its first moments are not yet streamed.
    sleep 1
    demo_note "the interviewer asks, into the call: \"$DEMO_QUESTION\""
    demo_say "$DEMO_QUESTION" "${TARVEX_PULSE_SYSTEM_SINK:-}"
    sleep 2
    if [ -n "${TARVEX_PULSE_MIC_SINK:-}" ]; then
        demo_note "the candidate answers, into the microphone: \"$DEMO_REPLY\""
        demo_say "$DEMO_REPLY" "$TARVEX_PULSE_MIC_SINK"
    else
        demo_note "(with your own sound server there is no virtual microphone: speak yourself)"
    fi
    # The last words reach the transcript.
    sleep 3
    if ! demo_press "$log" ctrl+b getAnswer; then
        demo_note "tarvex did not take Ctrl+B; see $log"
        return 1
    fi
    demo_note "asked for an answer (Ctrl+B); it shows in the Hint window beside the overlay"
}
