#!/usr/bin/env bash
# Starts the window on a virtual X server (Xvfb), presses Encode and saves a
# picture of the window as docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh cmake make g++ qt6-base-dev qt6-qpa-plugins libqt6svg6 fonts-arphic-uming \
  xvfb x11-utils xdotool imagemagick

build=${QUILLBECK_SCREENSHOT_BUILD_DIR:-build-run}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLBECK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quillbeck -j "$(nproc)"

display=:${QUILLBECK_SCREENSHOT_DISPLAY:-97}
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display

# The caption is the title directly followed by the version, which the
# program itself names.
version=$("$build/program/quillbeck" --version | cut -d" " -f2)
title="Quillbeck$version"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$build/program/quillbeck" &
app=$!

window=
for _ in $(seq 100); do
  window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshot.sh: the window \"$title\" did not appear" >&2; exit 1; }
sleep 1  # let the first paint finish

# Encode from the keyboard: a click into the upper box (its middle lies well
# below the page tabs whatever their height), then Tab, Tab to Encode, Space.
read -r left top < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}')
xdotool mousemove $((left + 300)) $((top + 140)) click 1
xdotool key Tab Tab space
sleep 0.5

mkdir -p docs
import -window "$window" docs/screenshot.png
echo "saved docs/screenshot.png ($(identify -format '%wx%h' docs/screenshot.png))"
