#!/usr/bin/env bash
# Runs one case of run_local.py on a private session bus, which carries the accessibility bus the
# overlay is read through. Exit 77 (skipped) when the tools the script or the check need are
# missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in dbus-run-session dbus-send Xvfb openbox xdpyinfo pulseaudio pactl paplay espeak-ng \
    xdotool import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
# Debian's Python, which has python3-pyatspi; no bytecode left in the source tree.
export PYTHONDONTWRITEBYTECODE=1
exec dbus-run-session -- /usr/bin/python3 "$here/run_local.py" "$@"
