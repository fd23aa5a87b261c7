#!/usr/bin/env bash
# The real tarvex's global hotkeys under X11, pressed with xdotool: the overlay toggle hides and
# shows the main window, the capture-exclusion check writes its status line, smart capture opens
# the selection and Esc cancels it, every default binding reaches the hotkey service; a
# combination another client holds is logged once and the others still work; a lit Num Lock or
# Caps Lock stops nothing. Without a tray host the program says so once and runs on.
set -euo pipefail
tarvex="$1"
grabber="$2"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY, skipped"; exit 77; }

config="$(mktemp -d)"
log="$config/tarvex.log"
pid=""
holder=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
    xset q | grep -q "Num Lock: *on" && xdotool key Num_Lock || true
    xset q | grep -q "Caps Lock: *on" && xdotool key Caps_Lock || true
    if [ -n "${TARVEX_ARTIFACTS:-}" ]; then cp "$log" "$TARVEX_ARTIFACTS/hotkeys-tarvex.log" || true; fi
    rm -rf "$config"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- tarvex log ---" >&2
    cat "$log" >&2 || true
    exit 1
}
# wait_for <what> <command...>: polls the command for ten seconds.
wait_for() {
    local what="$1"
    shift
    for _ in $(seq 1 100); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "$what"
}
visible_count() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
main_visible() { [ "$(visible_count)" -ge 1 ]; }
main_hidden() { [ "$(visible_count)" -eq 0 ]; }
logged() { grep -qF -- "$1" "$log"; }
logged_times() { grep -cF -- "$1" "$log" || true; }

export TARVEX_CONFIG_DIR="$config"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/tarvex-test-bus"
export QT_LOGGING_RULES="tarvex.*=true"

# Another X client holds Ctrl+B (Control is mask 0x4) before tarvex starts.
"$grabber" b 0x4 >"$config/holder.out" &
holder=$!
wait_for "the other client never grabbed Ctrl+B" grep -q grabbed "$config/holder.out"

"$tarvex" 2>"$log" &
pid=$!
wait_for "no visible main window" main_visible
# The tray starts right after the hotkeys: by then every registration has been tried.
wait_for "the tray never started" logged "[tray] no system tray"
[ "$(logged_times "[tray] no system tray")" -eq 1 ] || fail "the missing tray was not logged exactly once"

failures="$(grep -F "[hotkeys] register failed: " "$log" || true)"
[ "$(echo "$failures" | grep -c .)" -eq 1 ] || fail "expected one refused hotkey, got: $failures"
echo "$failures" | grep -q "usage=0x00070005" || fail "the refused hotkey is not Ctrl+B: $failures"
echo "$failures" | grep -q "err=BadAccess" || fail "the refusal does not say BadAccess: $failures"

# Overlay toggle: hides, then shows.
xdotool key ctrl+shift+h
wait_for "Ctrl+Shift+H did not hide the main window" main_hidden
xdotool key ctrl+shift+h
wait_for "Ctrl+Shift+H did not show the main window" main_visible

# Capture-exclusion check: X11 cannot exclude a window, and says so.
xdotool key ctrl+shift+v
wait_for "Ctrl+Shift+V set no status line" \
    logged "[capture_protection] check: Внимание: окно НЕ исключено из screen capture"

# Lit lock keys stop nothing.
xdotool key Num_Lock
xset q | grep -q "Num Lock: *on" || fail "Num Lock did not light"
xdotool key ctrl+shift+h
wait_for "Ctrl+Shift+H with Num Lock on did not hide" main_hidden
xdotool key Num_Lock Caps_Lock
xset q | grep -q "Caps Lock: *on" || fail "Caps Lock did not light"
xdotool key ctrl+shift+h
wait_for "Ctrl+Shift+H with Caps Lock on did not show" main_visible
xdotool key Caps_Lock

# Smart capture: the selection covers the screen with the overlay out of the way; Esc cancels.
xdotool key ctrl+e
wait_for "Ctrl+E opened no selection" \
    bash -c "xdotool search --onlyvisible --name 'tarvex region selection' >/dev/null 2>&1"
sleep 0.3
xdotool key Escape
wait_for "Esc did not end the capture" logged "[smart_capture] read/send failed: "
wait_for "the overlay did not come back after the capture" main_visible

# The two session hotkeys reach the service (their actions need a signed-in server session).
xdotool key ctrl+shift+s
wait_for "Ctrl+Shift+S was not delivered" logged "[hotkeys] pressed: primaryAction"
xdotool key ctrl+d
wait_for "Ctrl+D was not delivered" logged "[hotkeys] pressed: dictationToggle"
# Ctrl+B belongs to the other client.
xdotool key ctrl+b
sleep 0.5
logged "[hotkeys] pressed: getAnswer" && fail "Ctrl+B reached tarvex though another client holds it"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after SIGTERM"
echo "hotkey checks passed"
