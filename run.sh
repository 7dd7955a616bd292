#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds Quillbeck in Release
# and starts the window on the current display.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh run

build=build-run
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLBECK_BUILD_TESTS=OFF
cmake --build "$build" --target quillbeck -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); built $build/program/quillbeck" >&2
  exit 1
fi
exec "$build/program/quillbeck"
