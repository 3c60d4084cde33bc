#!/bin/sh
# Runs a command with DISPLAY set to an Xvfb display of its own (1600×1000, 24 bits, no TCP),
# which ends with the command. Xvfb picks a free display number itself, so runs side by side do
# not collide. It never resets: by default the server resets when its last client leaves, and a
# program started just after another quit was refused while it did.
set -e
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -ac -noreset 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
n=0
while [ ! -s "$dir/display" ]; do
  n=$((n + 1))
  if [ "$n" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start: $(cat "$dir/log")" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$dir/display") "$@"
