# Starts Xvfb and openbox on a free display number and exports DISPLAY.
# Sourced by the scripts that need a real X session.

start_x11_session() {
    local n i
    X11_SESSION_XVFB=
    for n in $(seq 90 140); do
        if [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; then
            continue
        fi
        # No screen saver and no power saving: a long test run must never find the screen blanked.
        Xvfb ":${n}" -screen 0 1280x800x24 -nolisten tcp -s 0 -dpms >/dev/null 2>&1 &
        X11_SESSION_XVFB=$!
        # Another session may take the same number at the same moment: then this Xvfb exits
        # (the display's lock is taken) and the next number is tried, so that the display
        # answering is always our own.
        for i in $(seq 1 100); do
            kill -0 "$X11_SESSION_XVFB" 2>/dev/null || break
            DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1 && break
            sleep 0.1
        done
        if kill -0 "$X11_SESSION_XVFB" 2>/dev/null && DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1; then
            break
        fi
        kill "$X11_SESSION_XVFB" 2>/dev/null || true
        wait "$X11_SESSION_XVFB" 2>/dev/null || true
        X11_SESSION_XVFB=
    done
    if [ -z "$X11_SESSION_XVFB" ]; then
        echo "x11-session: Xvfb did not start on any display from :90 to :140" >&2
        return 1
    fi
    export DISPLAY=":${n}"
    xset s off s noblank -dpms >/dev/null 2>&1 || true
    openbox --sm-disable >/dev/null 2>&1 &
    X11_SESSION_WM=$!
    # openbox announces itself on the root window once it manages windows.
    for i in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    echo "x11-session: Xvfb and openbox on $DISPLAY"
}

stop_x11_session() {
    [ -n "${X11_SESSION_WM:-}" ] && kill "$X11_SESSION_WM" 2>/dev/null || true
    [ -n "${X11_SESSION_XVFB:-}" ] && kill "$X11_SESSION_XVFB" 2>/dev/null || true
    # Only our own two: the caller may have other children still running.
    [ -n "${X11_SESSION_WM:-}" ] && wait "$X11_SESSION_WM" 2>/dev/null || true
    [ -n "${X11_SESSION_XVFB:-}" ] && wait "$X11_SESSION_XVFB" 2>/dev/null || true
    X11_SESSION_WM=
    X11_SESSION_XVFB=
}
