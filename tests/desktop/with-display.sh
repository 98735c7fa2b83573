#!/bin/sh
# Runs a command on a virtual display of its own: Xvfb picks a free display number and says
# which, so tests of other builds can run at the same time.
set -eu
command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian: xvfb; ./dev installs it)" >&2; exit 1; }
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$fifo"' EXIT
read -r display <"$fifo"
DISPLAY=":$display" "$@"
