#!/usr/bin/env bash
# Line and branch coverage of conversion/ reached by the fuzz corpora: builds
# the targets as replay executables with clang's source-based coverage,
# replays fuzz/corpus/<target> and fuzz/corpus-work/<target> (when present)
# and prints llvm-cov's report for the conversion sources.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh cmake make clang llvm

build=${QUILLBECK_COVERAGE_BUILD_DIR:-build-fuzz/coverage}
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DQUILLBECK_BUILD_APP=OFF >/dev/null
targets=(eval_script_fuzzer encode_lines_fuzzer decode_lines_fuzzer literal_error_fuzzer utf8_lines_fuzzer)
cmake --build "$build" -j 2 --target "${targets[@]}"

rm -f "$build"/*.profraw
objects=()  # llvm-cov takes the first binary bare, the others after -object
for target in "${targets[@]}"; do
  inputs=(fuzz/corpus/$target)
  [ -d fuzz/corpus-work/$target ] && inputs+=(fuzz/corpus-work/$target)
  LLVM_PROFILE_FILE="$build/$target.profraw" "$build/fuzz/$target" "${inputs[@]}"
  [ ${#objects[@]} -eq 0 ] && objects+=("$build/fuzz/$target") || objects+=(-object "$build/fuzz/$target")
done
llvm-profdata merge -o "$build/fuzz.profdata" "$build"/*.profraw
llvm-cov report -instr-profile="$build/fuzz.profdata" "${objects[@]}" "$PWD/conversion"
