#!/usr/bin/env bash
# Runs the whole test suite three times in a row while two busy processes
# keep the processor loaded, as on a shared CI machine; fails if any run
# fails. A test that races with a child process, sleeps for a fixed time or
# holds a wall-clock limit shows here.
#
# Usage: scripts/stress-tests.sh [BUILD_DIR]   (default: build-stress)
# QUILLBECK_STRESS_RUNS sets the number of runs (3), QUILLBECK_STRESS_LINES
# the random lines of the comparisons with V8 (20000).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-stress}"
runs="${QUILLBECK_STRESS_RUNS:-3}"

scripts/install-deps.sh test
# Every test runs; the comparisons with V8 on 20,000 random lines (as in the
# sanitizer build) instead of 100,000: a race shows in how a test runs, not in
# how many lines it compares, and three loaded runs stay within the hour.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DQUILLBECK_DIFFERENTIAL_LINES="${QUILLBECK_STRESS_LINES:-20000}"
cmake --build "$build" -j "$(nproc)"

# The load is ours on purpose: the tests labelled timing still run alone and
# check their results, but not their time limits.
export QUILLBECK_TIMING_LIMITS=0

# The busy processes are ours to stop, whatever ends the script.
busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in 1 2; do
  yes >/dev/null &
  busy+=("$!")
done

failed=()
for run in $(seq "$runs"); do
  echo "=== stress run $run of $runs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  start=$SECONDS
  if ctest --test-dir "$build" --output-on-failure -j "$(nproc)"; then
    echo "=== stress run $run passed in $((SECONDS - start)) s"
  else
    echo "=== stress run $run FAILED after $((SECONDS - start)) s"
    failed+=("$run")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "stress-tests.sh: run(s) ${failed[*]} of $runs failed" >&2
  exit 1
fi
echo "stress-tests.sh: all $runs runs passed"
