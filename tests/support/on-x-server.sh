#!/bin/sh
# Runs a test program on a private X server (Xvfb) through Qt's X11 platform, so that it receives
# real key and pointer events, auto-repeat included. Without Xvfb or xdotool the test is skipped
# (exit 77); scripts/setup installs both.
for tool in xvfb-run Xvfb xauth xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
exec xvfb-run -a -s '-screen 0 1280x800x24' env QT_QPA_PLATFORM=xcb "$@"
