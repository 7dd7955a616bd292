#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that exactly the
# expected files arrive there, that the menu entry starts the installed program
# with the installed icon, and that AppStream finds the metainfo file and its
# desktop file under one id.
#
# Usage: check-install.sh <build-dir> <expected-file-list>
set -euo pipefail
build="$1"
expected="$2"
fail() { echo "$*" >&2; exit 1; }

command -v appstreamcli >/dev/null 2>&1 || { echo "SKIP: appstreamcli is not installed"; exit 77; }

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

if ! diff -u <(LC_ALL=C sort "$expected") \
             <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); then
  fail "installed files differ from $expected (- expected, + installed)"
fi

desktop="$prefix/share/applications/net.quillbeck.Quillbeck.desktop"
key() { sed -n "s/^$1=//p" "$desktop"; }
program="$(key Exec | cut -d' ' -f1)"
[ -x "$prefix/bin/$program" ] || fail "Exec=$program is not an executable in bin/"
# The installed program finds its window module: Qt starts and is refused
# the platform it is asked for.
window_err="$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" -platform no-such-platform 2>&1 || true)"
grep -qF '"no-such-platform"' <<<"$window_err" || fail "the installed program did not open its window: $window_err"
icon="$(key Icon)"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no scalable SVG"
for png in "$prefix"/share/icons/hicolor/*x*/apps/*.png; do
  [ "$(basename "$png")" = "$icon.png" ] || fail "icon $png is not named after Icon=$icon"
done

appstreamcli validate-tree --no-net "$prefix"
