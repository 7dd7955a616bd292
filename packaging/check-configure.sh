#!/usr/bin/env bash
# Configures the source tree as a packager might, in throwaway build
# directories, and checks what the configure decides:
# - the window asked for (the default) with Qt hidden stops with a message
#   that says what to install, instead of building without the window;
# - a build without the window installs the program, its manual page and
#   completion, and no desktop entry, icons, metainfo or window module.
#
# Usage: check-configure.sh <source-dir>
set -euo pipefail
source_dir="$1"
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Only the configure is wanted: no tests or benchmarks to find packages for.
common=(-DQUILLBECK_BUILD_TESTS=OFF -DQUILLBECK_BUILD_BENCH=OFF)

if cmake -S "$source_dir" -B "$work/no-qt" "${common[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
     >"$work/no-qt.log" 2>&1; then
  fail "the configure went on without Qt although the window was asked for"
elif grep -q "The window needs Qt 6" "$work/no-qt.log"; then
  echo "ok: without Qt the configure stops and says why"
else
  cat "$work/no-qt.log" >&2
  fail "the configure failed without saying that the window needs Qt"
fi

if ! cmake -S "$source_dir" -B "$work/no-window" "${common[@]}" -DQUILLBECK_BUILD_APP=OFF \
     -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >"$work/no-window.log" 2>&1; then
  cat "$work/no-window.log" >&2
  fail "the configure without the window failed"
else
  # The install rules of the whole tree, as cmake --install would run them.
  rules="$(find "$work/no-window" -name cmake_install.cmake -exec cat {} +)"
  for unwanted in share/applications share/metainfo share/icons quillbeck-window; do
    if grep -q "$unwanted" <<<"$rules"; then fail "a build without the window installs $unwanted"; fi
  done
  for wanted in '${CMAKE_INSTALL_PREFIX}/bin' share/man/man1 share/bash-completion/completions; do
    grep -qF "$wanted" <<<"$rules" || fail "a build without the window does not install $wanted"
  done
  [ $failed -ne 0 ] || echo "ok: without the window only the program, its manual page and completion are installed"
fi

exit $failed
