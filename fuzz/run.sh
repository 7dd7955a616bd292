#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one, one after the
# other, for the given number of seconds (default 60). Working corpora grow in
# fuzz/corpus-work/<target> (seeded from fuzz/corpus/<target>); each run's log
# is fuzz/corpus-work/<target>.log, and crashing inputs are saved there too.
#
#   fuzz/run.sh [seconds-per-target] [target...]
#
# QUILLBECK_FUZZ_BUILD_DIR picks another build directory, and
# QUILLBECK_FUZZ_CXXFLAGS adds compiler flags: -DQUILLBECK_NO_SSE2 fuzzes the
# core's portable paths.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(eval_script_fuzzer encode_lines_fuzzer decode_lines_fuzzer literal_error_fuzzer utf8_lines_fuzzer)

scripts/ensure-packages.sh cmake make clang libclang-rt-14-dev

build=${QUILLBECK_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="${QUILLBECK_FUZZ_CXXFLAGS:-}" \
  -DQUILLBECK_BUILD_FUZZ=ON -DQUILLBECK_BUILD_TESTS=OFF -DQUILLBECK_BUILD_APP=OFF
cmake --build "$build" -j 2 --target "${targets[@]}"

work=fuzz/corpus-work
status=0
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  log="$work/$target.log"
  echo "== $target: ${seconds}s, log $log"
  # One job on one core. A broken property aborts, and an input that takes
  # over 10 s counts as a hang; libFuzzer saves either as $work/crash-<sha1>
  # or $work/timeout-<sha1>.
  # The cpu: line closing the log is the fuzzer's CPU time; -max_total_time
  # counts wall time.
  TIMEFORMAT="cpu: %U s user, %S s system, %R s wall"
  if ! { time "$build/fuzz/$target" "$work/$target" fuzz/corpus/$target -dict=fuzz/fuzz.dict \
      -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/" >"$log" 2>&1; } 2>>"$log"; then
    echo "!! $target failed; see $log" >&2
    status=1
  fi
  grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -1 || true
  grep -E 'stat::(number_of_executed_units|peak_rss_mb)|^cpu:' "$log" || true
done
exit $status
