#!/usr/bin/env bash
# Runs one outside end-to-end scenario on a private session bus, which carries the accessibility
# bus the UI is read through. Exit 77 (skipped) when the session's tools are missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in dbus-run-session xdotool import espeak-ng paplay parec pactl xclip; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
# Debian's Python, which has python3-pyatspi; no bytecode left in the source tree.
export PYTHONDONTWRITEBYTECODE=1
run() { dbus-run-session -- /usr/bin/python3 "$here/scenarios.py" "$@"; }

# A scenario drives a whole desktop on a machine that runs other tests beside it; one failure is
# tried once more, and the first attempt's output and artefacts stay for reading. A real fault
# fails both.
status=0
run "$@" || status=$?
if [ "$status" -ne 1 ]; then exit "$status"; fi
artifacts="${TARVEX_ARTIFACTS:-${TMPDIR:-/tmp}/tarvex-artifacts}/e2e/$1"
rm -rf "$artifacts.first-attempt"
[ -d "$artifacts" ] && mv "$artifacts" "$artifacts.first-attempt"
echo "=== $1 failed once (artefacts in $artifacts.first-attempt); trying it once more ==="
run "$@"
