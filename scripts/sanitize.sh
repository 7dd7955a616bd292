#!/usr/bin/env bash
# Builds the test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc; any report stops the test that caused it) and runs it through ctest.
# The comparison with V8 runs here on fewer random lines than in the normal
# build, which already covers it in full. The Qt window is left out: Qt and
# the libraries under it are not built with the sanitizers, so reports from
# inside them would not be ours. The quillbeck program is then its command
# line alone, which the command line's tests run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh sanitize

build=${QUILLBECK_ASAN_BUILD_DIR:-build-asan}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DQUILLBECK_BUILD_APP=OFF -DQUILLBECK_DIFFERENTIAL_LINES=20000
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
