#!/usr/bin/env bash
# Start-up of the real tarvex under X11: milliseconds from launch until the main window is
# mapped (goal: 100 ms), and resident memory once the main window and its eight prewarmed,
# hidden subwindows exist (goal: 60 MB). Prints the figures; fails only when the program does
# not come up at all.
set -euo pipefail
tarvex="$1"
runs="${2:-3}"
# A plain Qt window for comparison in the same run: what any Qt program costs here.
baseline="${3:-}"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY, skipped"; exit 77; }

config="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$config"
}
trap cleanup EXIT
export TARVEX_CONFIG_DIR="$config"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/tarvex-test-bus"

best=""
for run in $(seq 1 "$runs"); do
    start_ns="$(date +%s%N)"
    "$tarvex" &
    pid=$!
    shown=""
    for _ in $(seq 1 2000); do
        if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
            shown="$(date +%s%N)"
            break
        fi
        sleep 0.002
    done
    [ -n "$shown" ] || { echo "FAIL: no window within 4 s" >&2; exit 1; }
    ms=$(( (shown - start_ns) / 1000000 ))
    echo "run $run: main window shown after ${ms} ms"
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best="$ms"; fi
    if [ "$run" -eq "$runs" ]; then
        # The prewarm starts 120 ms after the start sequence; give it time to finish.
        windows=0
        for _ in $(seq 1 50); do
            windows="$(xdotool search --pid "$pid" --class 'tarvex' 2>/dev/null | wc -l || true)"
            [ "$windows" -ge 9 ] && break
            sleep 0.1
        done
        sleep 1
        rss_kb="$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")"
        echo "top-level windows: $windows"
        echo "resident memory with main window and prewarmed subwindows: $((rss_kb / 1024)) MB"
    fi
    kill -TERM "$pid"
    wait "$pid" || true
    pid=""
done
echo "fastest start to first show: ${best} ms (goal 100 ms)"

if [ -n "$baseline" ]; then
    base_best=""
    for run in $(seq 1 "$runs"); do
        start_ns="$(date +%s%N)"
        "$baseline" "$config/baseline.txt" &
        pid=$!
        for _ in $(seq 1 2000); do
            xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
            sleep 0.002
        done
        ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
        if [ -z "$base_best" ] || [ "$ms" -lt "$base_best" ]; then base_best="$ms"; fi
        kill -TERM "$pid"
        wait "$pid" || true
        pid=""
    done
    echo "plain Qt window, same measurement: ${base_best} ms; tarvex adds $((best - base_best)) ms"
fi
