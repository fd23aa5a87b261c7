#!/usr/bin/env bash
# A Wine prefix for one ctest run of the Windows test program, in a temporary folder of its own.
#   wine-prefix.sh create STATE        makes the prefix and writes its folder into STATE
#   wine-prefix.sh run STATE EXE CASE  runs one case of EXE in it (exit code is the verdict)
#   wine-prefix.sh remove STATE        stops its wineserver and deletes it
# Wine gets the folder as HOME too, so nothing it writes (menu entries, user folders) lands in
# the real home folder; Mono and Gecko are disabled, so nothing is downloaded.
set -euo pipefail

usage() {
    echo "usage: wine-prefix.sh create STATE | run STATE EXE CASE | remove STATE" >&2
    exit 2
}

wine_environment() {
    local root="$1"
    export WINEPREFIX="$root/prefix"
    export HOME="$root/home"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    unset WINEARCH WINEPATH
}

state_root() {
    local state="$1"
    if [ ! -s "$state" ]; then
        echo "wine-prefix: no prefix recorded in $state (the setup test did not run or failed)" >&2
        exit 1
    fi
    cat "$state"
}

[ $# -ge 2 ] || usage
command="$1"
state="$2"

case "$command" in
create)
    command -v wine >/dev/null 2>&1 || {
        echo "wine-prefix: wine missing (scripts/install-deps installs it)" >&2
        exit 1
    }
    # A prefix left behind by an interrupted run goes first.
    if [ -s "$state" ]; then "$0" remove "$state" || true; fi
    mkdir -p "$(dirname "$state")"
    root="$(mktemp -d "${TMPDIR:-/tmp}/tarvex-wine.XXXXXX")"
    mkdir -p "$root/home"
    echo "$root" >"$state"
    wine_environment "$root"
    started=$SECONDS
    # No display while the prefix is made: wineboot's progress window must not take the focus
    # from a real-window test running beside it.
    DISPLAY= wineboot -u >"$root/wineboot.log" 2>&1 </dev/null || {
        echo "wine-prefix: wineboot failed; its log:" >&2
        cat "$root/wineboot.log" >&2
        exit 1
    }
    booted=$SECONDS
    # The cases' wineserver starts with the session's display, and stays between them (it ends
    # 30 s after the last one, also when the run is cut short): a case then starts in well under
    # a second instead of paying for a new server each time.
    wineserver -w
    wineserver -p30 </dev/null >/dev/null 2>&1
    echo "wine-prefix: $WINEPREFIX made in $((booted - started)) s, server ready after" \
        "$((SECONDS - booted)) s more ($(wine --version 2>/dev/null))"
    ;;
run)
    [ $# -eq 4 ] || usage
    exe="$3"
    case_name="$4"
    if [ ! -f "$exe" ]; then
        echo "wine-prefix: $exe missing; scripts/check-windows builds it" >&2
        exit 1
    fi
    root="$(state_root "$state")"
    wine_environment "$root"
    # Through a file: Wine's own processes that the case starts outlive it, and ctest would wait
    # for them to let go of its output pipe. Wine's console ends lines with CR LF.
    mkdir -p "$root/logs"
    log="$root/logs/$case_name.log"
    code=0
    wine "$exe" "$case_name" >"$log" 2>&1 </dev/null || code=$?
    tr -d '\r' <"$log"
    exit "$code"
    ;;
remove)
    [ -s "$state" ] || exit 0
    root="$(cat "$state")"
    case "$root" in
    "${TMPDIR:-/tmp}"/tarvex-wine.*) ;;
    *)
        echo "wine-prefix: refusing to remove '$root', not a prefix this script made" >&2
        exit 1
        ;;
    esac
    wine_environment "$root"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$root"
    rm -f "$state"
    echo "wine-prefix: removed $root"
    ;;
*)
    usage
    ;;
esac
