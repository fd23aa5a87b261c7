#!/usr/bin/env bash
# The real tarvex's tray icon under X11 with a tray host (trayer): the icon appears in the tray, a
# left click opens the menu, and its last entry ("Выйти") ends the program with exit code 0.
set -euo pipefail
tarvex="$1"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY, skipped"; exit 77; }
command -v trayer >/dev/null || { echo "no trayer, skipped"; exit 77; }

config="$(mktemp -d)"
log="$config/tarvex.log"
pid=""
tray=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$tray" ] && kill "$tray" 2>/dev/null || true
    if [ -n "${TARVEX_ARTIFACTS:-}" ]; then cp "$log" "$TARVEX_ARTIFACTS/tray-tarvex.log" || true; fi
    rm -rf "$config"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$log" >&2 || true
    exit 1
}
wait_for() {
    local what="$1"
    shift
    for _ in $(seq 1 100); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "$what"
}
tray_owned() { xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && xdotool search --class trayer >/dev/null 2>&1; }
main_visible() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 1 ]; }

trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >/dev/null 2>&1 &
tray=$!
wait_for "trayer did not start" tray_owned
sleep 0.5

export TARVEX_CONFIG_DIR="$config"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/tarvex-test-bus"
export QT_LOGGING_RULES="tarvex.*=true"
"$tarvex" 2>"$log" &
pid=$!
wait_for "no visible main window" main_visible

# Our window inside the tray: a window of tarvex among trayer's descendants.
tray_windows() {
    for t in $(xdotool search --class trayer 2>/dev/null); do
        xwininfo -tree -id "$t" 2>/dev/null | awk '/0x[0-9a-f]+/ {print $1}'
    done
}
find_icon() {
    icon=""
    local ours
    ours="$(xdotool search --pid "$pid" 2>/dev/null | while read -r w; do printf '0x%x\n' "$w"; done)"
    for w in $(tray_windows); do
        if echo "$ours" | grep -qx "$w"; then icon="$w"; return 0; fi
    done
    return 1
}
wait_for "the tray icon never appeared" find_icon
logged_no_tray="$(grep -cF "[tray] no system tray" "$log" || true)"
[ "$logged_no_tray" -eq 0 ] || fail "a tray host is running, yet the tray was reported missing"
import -window root "${TARVEX_ARTIFACTS:-$config}/tray-icon.png" 2>/dev/null || true

before="$(xdotool search --onlyvisible --pid "$pid" | sort)"
xdotool mousemove --window "$icon" 4 4 click 1
menu=""
find_menu() {
    menu="$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --pid "$pid" | sort) | head -n1)"
    [ -n "$menu" ]
}
wait_for "a left click on the icon opened no menu" find_menu
sleep 0.3
import -window root "${TARVEX_ARTIFACTS:-$config}/tray-menu.png" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$menu")"
# "Выйти" is the last entry.
xdotool mousemove $((X + 20)) $((Y + HEIGHT - 8))
sleep 0.2
xdotool click 1

status=""
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Выйти did not end the program"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after Выйти"
grep -qF "[tray] quit" "$log" || fail "the quit did not pass through the tray service"
echo "tray checks passed"
