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
exec dbus-run-session -- /usr/bin/python3 "$here/scenarios.py" "$@"
