#!/usr/bin/env bash
# Starts the real tarvex under X11 and checks its main window from outside the
# process: exactly one window, 380 wide and as high as the overlay's content
# (360 to 780), top-right of the work area with 12 px margins, frameless, always on top, no taskbar entry; a deep-link token is
# stored and no longer on the command line; SIGTERM ends the program with exit code 0, and so
# does Escape on a desktop without a tray.
set -euo pipefail
tarvex="$1"
artifacts="${TARVEX_ARTIFACTS:-$(mktemp -d)}"
mkdir -p "$artifacts"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY, skipped"; exit 77; }

config="$(mktemp -d)"
pid=""
cleanup() {
    # A key left held down would repeat into every later test's windows.
    xdotool keyup Escape 2>/dev/null || true
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$config"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export TARVEX_CONFIG_DIR="$config"
# No credential store: the token must go to the owner-only fallback file.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/tarvex-test-bus"
"$tarvex" "tarvex-moxel://auth/callback?token=head.body.sig" &
pid=$!

ids=""
for _ in $(seq 1 100); do
    ids="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)"
    [ -n "$ids" ] && break
    sleep 0.1
done
[ -n "$ids" ] || fail "no visible window"
sleep 0.5
ids="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)"
[ "$(echo "$ids" | wc -l)" -eq 1 ] || fail "expected one visible window, got: $ids"
id="$(echo "$ids" | head -n1)"

read -r wx wy ww wh < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,/ /g' | awk '{print $1, $2, $3, $4}')
want_x=$((wx + ww - 380 - 12))
want_y=$((wy + 12))
geometry=""
for _ in $(seq 1 50); do
    info="$(xwininfo -id "$id")"
    x="$(echo "$info" | awk '/Absolute upper-left X/ {print $NF}')"
    y="$(echo "$info" | awk '/Absolute upper-left Y/ {print $NF}')"
    w="$(echo "$info" | awk '/Width:/ {print $NF}')"
    h="$(echo "$info" | awk '/Height:/ {print $NF}')"
    geometry="${w}x${h}+${x}+${y}"
    [ "${w}+${x}+${y}" = "380+${want_x}+${want_y}" ] && [ "$h" -ge 360 ] && [ "$h" -le 780 ] &&
        [ "$h" -ne 700 ] && break
    sleep 0.1
done
[ "${w}+${x}+${y}" = "380+${want_x}+${want_y}" ] && [ "$h" -ge 360 ] && [ "$h" -le 780 ] ||
    fail "geometry $geometry, expected 380x(360..780)+${want_x}+${want_y} (work area $wx,$wy ${ww}x$wh)"

# Other local users read the command line; the token must be gone from it once read.
tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q 'head.body.sig' &&
    fail "the token is still on the command line: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q 'tarvex-moxel://auth/callback?' ||
    fail "the deep-link argument is gone altogether: $(tr '\0' ' ' <"/proc/$pid/cmdline")"

state="$(xprop -id "$id" _NET_WM_STATE)"
echo "$state" | grep -q _NET_WM_STATE_ABOVE || fail "not always on top: $state"
echo "$state" | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "has a taskbar entry: $state"
# Frameless: no decorations asked for, and the window manager draws no frame.
xprop -id "$id" _MOTIF_WM_HINTS | grep -Eq '= 0x2, 0x[0-9a-f]+, 0x0' || fail "decorated: $(xprop -id "$id" _MOTIF_WM_HINTS)"
xprop -id "$id" _NET_FRAME_EXTENTS | grep -q '= 0, 0, 0, 0' || fail "framed: $(xprop -id "$id" _NET_FRAME_EXTENTS)"

# The eight subwindows are created hidden ahead of use: they exist, but none is mapped and none
# is a client the window manager (and so the taskbar) knows.
windows=0
for _ in $(seq 1 100); do
    windows="$(xdotool search --pid "$pid" --class tarvex 2>/dev/null | wc -l || true)"
    [ "$windows" -ge 9 ] && break
    sleep 0.1
done
[ "$windows" -ge 9 ] || fail "expected the main window and eight subwindows, found $windows"
sleep 0.5
visible="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)"
[ "$visible" = "$id" ] || fail "only the main window may be visible, got: $visible"
clients="$(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,/ /g')"
ours=0
for client in $clients; do
    if xdotool search --pid "$pid" --class tarvex 2>/dev/null | grep -qx "$((client))"; then
        ours=$((ours + 1))
        [ "$((client))" = "$id" ] || fail "a subwindow is managed (taskbar candidate): $client"
    fi
done
[ "$ours" -eq 1 ] || fail "expected the main window among the managed clients, found $ours"

ini="$config/tarvex/tarvex.ini"
grep -q '^tarvex.token=head.body.sig$' "$ini" || fail "deep-link token not stored in $ini"
[ "$(stat -c %a "$ini")" = 600 ] || fail "token file is not owner-only: $(stat -c %a "$ini")"

import -window root "$artifacts/main-window.png" 2>/dev/null || true

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after SIGTERM"

# No tray on this desktop: a hidden overlay could not be brought back, so Escape on it quits
# through the tray's own Quit, with exit code 0.
log="$config/escape.log"
"$tarvex" >"$log" 2>&1 &
pid=$!
# The overlay, once the prewarm is over: each subwindow is mapped for a moment while it starts,
# and an Escape meant for the overlay must not reach one of them.
id=""
for _ in $(seq 1 100); do
    windows="$(xdotool search --pid "$pid" --class tarvex 2>/dev/null | wc -l || true)"
    visible="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)"
    if [ "$windows" -ge 9 ] && [ "$(echo "$visible" | grep -c .)" -eq 1 ] &&
        grep -qF "[tray] no system tray" "$log"; then
        id="$visible"
        break
    fi
    sleep 0.1
done
[ -n "$id" ] || fail "no single visible overlay for the Escape check"
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
sleep 0.3
# Typed into the focused overlay (XTEST press and release in one go), never left held down.
xdotool key Escape
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Escape without a tray left the program running"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status after Escape"
grep -qF "[tray] quit" "$log" || fail "Escape did not quit through the tray's Quit"
echo "main window checks passed"
