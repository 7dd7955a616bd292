#!/usr/bin/env bash
# Builds the conversion core and the command line for 64-bit ARM (arm64)
# with Debian's cross compiler and runs their tests under qemu-user: the
# core's plain code and every char-signedness assumption meet a processor
# whose char is unsigned. The window and the benchmarks are left out.
# The tests that ask node (V8) for the expected results run node on the
# host; the arm64 programs start each other through the kernel's binfmt_misc,
# which this script points at qemu-aarch64-static.
#   scripts/cross-test-arm64.sh [BUILD_DIR]     (default: build-arm64)
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# The arm64 libraries come from Debian's archive as a foreign architecture.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${as_root[@]}" dpkg --add-architecture arm64
  "${as_root[@]}" apt-get update
fi
scripts/ensure-packages.sh cmake make node:nodejs g++-aarch64-linux-gnu qemu-user-static
# ensure-packages.sh reads "name:word" as a command and its package, so the
# arm64 libraries, named with their architecture, are checked here.
arm64_missing=()
for package in libtbb-dev:arm64 libgtest-dev:arm64; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    arm64_missing+=("$package")
done
if [ ${#arm64_missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get install -y --no-install-recommends "${arm64_missing[@]}"
fi

# Let the kernel hand arm64 programs to qemu, so that a test started under
# qemu can start the arm64 quillbeck program in its turn.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
fi
if [ ! -e "$binfmt/qemu-aarch64" ]; then
  # Debian's registration line for systemd-binfmt, written in by hand:
  # containers and CI machines do not run systemd-binfmt.
  "${as_root[@]}" sh -c "cat /usr/lib/binfmt.d/qemu-aarch64.conf > $binfmt/register"
fi
# The arm64 programs find their loader and libraries where multiarch puts
# them (see aarch64-linux-gnu.cmake).
unset QEMU_LD_PREFIX

# The comparison with V8 runs on fewer random lines than on the host (as in
# the sanitizer build): each line costs many times more under emulation,
# and the host build covers them all.
build=${1:-build-arm64}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DQUILLBECK_BUILD_APP=OFF -DQUILLBECK_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
  -DQUILLBECK_DIFFERENTIAL_LINES=20000
cmake --build "$build" -j "$(nproc)"
# "portable.*" (the core without its SSE2 paths) reruns the same code on
# arm64, which has none: left out. So are the packaging checks, which test
# files, not code.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^(portable|packaging)\.'

