#!/usr/bin/env bash
# Installs the Debian packages that a way of building Quillbeck needs and
# that the machine lacks; installs nothing when all are there.
#
# Usage: scripts/install-deps.sh [run|test|sanitize|package]   (default: test)
#   run       build the program and open its window (./run.sh)
#   test      build everything and run every test (./test.sh, the stress run)
#   sanitize  the test suite under the sanitizers, without the window
#   package   build the Debian package
#
# Runs unattended (CI=true, no standard input): as root it calls apt-get
# itself, otherwise through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

build=(cmake make g++ libtbb-dev)
# Qt, the SVG icon engine, a Chinese font for the captions and Qt's own
# translations; on a display the window also needs the xcb platform plugin.
window=(qt6-base-dev libqt6svg6 fonts-arphic-uming qt6-translations-l10n)

case "${1:-test}" in
  run) packages=("${build[@]}" "${window[@]}" qt6-qpa-plugins) ;;
  # node (the V8 the core is compared with) may come from outside Debian's
  # archive: the package is installed only when no node command is found.
  # The packaging tests validate with desktop-file-utils, appstream and
  # dpkg-dev; man-db formats the manual page; librsvg2-bin checks the icons.
  test) packages=("${build[@]}" "${window[@]}" googletest libgtest-dev libbenchmark-dev node:nodejs
                  desktop-file-utils appstream dpkg-dev file librsvg2-bin man-db) ;;
  sanitize) packages=("${build[@]}" googletest libgtest-dev node:nodejs qt6-base-dev) ;;
  package) packages=("${build[@]}" qt6-base-dev dpkg-dev file) ;;
  *) echo "usage: $0 [run|test|sanitize|package]" >&2; exit 2 ;;
esac

exec scripts/ensure-packages.sh "${packages[@]}"
