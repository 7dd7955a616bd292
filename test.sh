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
