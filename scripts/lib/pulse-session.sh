# Starts a private PulseAudio server for the real-audio tests and exports PULSE_SERVER,
# so every child process (tests, paplay, pactl) talks to it and to nothing else.
# Sourced by the scripts that need real audio (scripts/test).
#
# The server offers:
#   tarvex_system    a null sink, the default sink: what the machine plays ("system audio");
#                    its monitor, tarvex_system.monitor, is what loopback capture records.
#   tarvex_mic_feed  a null sink that tests play into to speak into the microphone.
#   tarvex_mic       a mono source made from tarvex_mic_feed.monitor, the default source:
#                    the microphone.
# Their names are exported as TARVEX_PULSE_SYSTEM_SINK, TARVEX_PULSE_MIC_SINK and
# TARVEX_PULSE_MIC_SOURCE.
#
# Runs as any user, root included (CI containers): everything the daemon keeps (socket,
# runtime files, state, cookie) lives in a private temporary directory, and clients are
# told never to spawn a daemon of their own.

start_pulse_session() {
    if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v pactl >/dev/null 2>&1; then
        echo "pulse-session: pulseaudio or pactl missing (scripts/install-deps installs them)" >&2
        return 1
    fi
    PULSE_SESSION_DIR="$(mktemp -d "${TMPDIR:-/tmp}/tarvex-pulse.XXXXXX")"
    chmod 700 "$PULSE_SESSION_DIR"
    mkdir -p "$PULSE_SESSION_DIR/runtime" "$PULSE_SESSION_DIR/state"

    cat >"$PULSE_SESSION_DIR/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$PULSE_SESSION_DIR/native
load-module module-null-sink sink_name=tarvex_system sink_properties=device.description=tarvex-system-audio
load-module module-null-sink sink_name=tarvex_mic_feed sink_properties=device.description=tarvex-microphone-feed
load-module module-remap-source source_name=tarvex_mic master=tarvex_mic_feed.monitor channels=1 channel_map=mono source_properties=device.description=tarvex-microphone
set-default-sink tarvex_system
set-default-source tarvex_mic
PA
    printf 'autospawn = no\n' >"$PULSE_SESSION_DIR/client.conf"

    # -n: none of the system's default modules (no hardware, no D-Bus, no X11 bell).
    HOME="$PULSE_SESSION_DIR" \
    XDG_RUNTIME_DIR="$PULSE_SESSION_DIR" \
    PULSE_RUNTIME_PATH="$PULSE_SESSION_DIR/runtime" \
    PULSE_STATE_PATH="$PULSE_SESSION_DIR/state" \
        pulseaudio --daemonize=no -n -F "$PULSE_SESSION_DIR/default.pa" \
            --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no \
            --realtime=no --high-priority=no \
            --log-target="file:$PULSE_SESSION_DIR/pulseaudio.log" >/dev/null 2>&1 &
    PULSE_SESSION_PID=$!

    export PULSE_SERVER="unix:$PULSE_SESSION_DIR/native"
    export PULSE_CLIENTCONFIG="$PULSE_SESSION_DIR/client.conf"
    export TARVEX_PULSE_SYSTEM_SINK=tarvex_system
    export TARVEX_PULSE_MIC_SINK=tarvex_mic_feed
    export TARVEX_PULSE_MIC_SOURCE=tarvex_mic

    local i
    for i in $(seq 1 100); do
        pactl info >/dev/null 2>&1 && break
        kill -0 "$PULSE_SESSION_PID" 2>/dev/null || break
        sleep 0.1
    done
    if ! pactl list short sources 2>/dev/null | grep -q "tarvex_mic[[:space:]]"; then
        echo "pulse-session: PulseAudio did not come up; its log:" >&2
        cat "$PULSE_SESSION_DIR/pulseaudio.log" >&2 2>/dev/null || true
        stop_pulse_session
        return 1
    fi
    echo "pulse-session: PulseAudio on $PULSE_SERVER (sink tarvex_system, source tarvex_mic)"
}

stop_pulse_session() {
    if [ -n "${PULSE_SESSION_PID:-}" ]; then
        kill "$PULSE_SESSION_PID" 2>/dev/null || true
        wait "$PULSE_SESSION_PID" 2>/dev/null || true
        PULSE_SESSION_PID=
    fi
    if [ -n "${PULSE_SESSION_DIR:-}" ]; then
        rm -rf "$PULSE_SESSION_DIR"
        PULSE_SESSION_DIR=
    fi
    unset PULSE_SERVER PULSE_CLIENTCONFIG \
        TARVEX_PULSE_SYSTEM_SINK TARVEX_PULSE_MIC_SINK TARVEX_PULSE_MIC_SOURCE
}
