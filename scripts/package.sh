#!/usr/bin/env bash
# Builds the program in release mode and packs it into a Debian package,
# build-package/quillbeck_<version>_<arch>.deb (or in the build directory
# given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

build="${1:-build-package}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLBECK_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack)
echo "Package: $(ls "$build"/quillbeck_*.deb)"
