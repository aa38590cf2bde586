#!/usr/bin/env bash
# Takes a screenshot of the main window with the demo categories loaded, on a virtual
# X display (Xvfb), and saves it as a PNG:
#   bash scripts/screenshot.sh OUTPUT.png
# It prepares demo-run/ through scripts/run-demo.sh --prepare, starts the program there
# under xvfb-run, waits (bounded) for its window, grabs that window with ImageMagick's
# import and ends the program by its pid. No catalog server is needed: nothing is run.
# Needs xvfb-run, xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 OUTPUT.png" >&2
  exit 2
fi
output=$(realpath -m "$1")
cd "$(dirname "$0")/.."
for tool in xvfb-run xwininfo import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing" >&2; exit 1; }
done
bash scripts/run-demo.sh --prepare

cd demo-run
export SCREENSHOT_OUTPUT=$output
timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  ./producer-scraper & program=$!
  trap "kill $program 2>/dev/null || true" EXIT
  window=
  for _ in $(seq 1 100); do
    window=$(xwininfo -root -tree | awk "/\"Парсер производителей/ {print \$1; exit}")
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }
  sleep 1  # the first paint
  import -window "$window" "$SCREENSHOT_OUTPUT"
'
echo "screenshot: saved $output"
