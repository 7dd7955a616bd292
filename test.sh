#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds everything and runs
# every test through ctest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test

build=build
# The benchmarks are built (not run) so that they keep compiling.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLBECK_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/sanitize.sh

# The core and the command line cross-built for arm64 and tested under
# qemu-user, on request (QUILLBECK_CROSS=1): from a fresh machine, packages,
# a build without ccache and the tests under emulation took 12.6 minutes on
# two cores shared with other work (4.4 minutes of CPU).
if [ "${QUILLBECK_CROSS:-0}" = 1 ]; then
  scripts/cross-test-arm64.sh
fi
