#!/usr/bin/env bash
# Builds the Debian package from a build directory with CPack and checks its
# name, its dependencies and that it holds exactly the expected files
# under /usr.
#
# Usage: check-deb.sh <build-dir> <expected-file-list>
set -euo pipefail
build="$1"
expected="$2"

for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (dpkg-dev)"; exit 77; }
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2; exit 1; }
debs=("$out"/quillbeck_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one quillbeck_*.deb in $out" >&2; ls "$out" >&2; exit 1; }
deb="${debs[0]}"
echo "built $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
failed=0
check() {  # check <description> <command...>
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failed=1; fi
}

depends="$(field Depends)"
echo "Depends: $depends"
# One entry per comma-separated dependency, version constraints dropped.
entries="$(tr ',' '\n' <<<"$depends" | sed 's/([^)]*)//g; s/^ *//; s/ *$//')"
has_entry() { grep -qxF "$1" <<<"$entries"; }

check "package name is quillbeck" test "$(field Package)" = quillbeck
# libqt6svg6 holds the plugin that draws the SVG window icon.
# libtbb12 runs the command line's conversions on all cores.
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libtbb12; do
  check "depends on $lib" has_entry "$lib"
done
check "depends on a CJK font" has_entry "fonts-arphic-uming | fonts-noto-cjk"
check "recommends the Qt translations" test "$(field Recommends)" = qt6-translations-l10n

# The program, the package and the metainfo file name one version. The
# packaged program answers --version without a display; its first line is
# the name and version (the next names the conversion kernel).
root="$out/root"
dpkg-deb -x "$deb" "$root"
program_version="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform \
  "$root/usr/bin/quillbeck" --version 2>&1 | head -n 1 || true)"
metainfo_version="$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$root/usr/share/metainfo/net.quillbeck.Quillbeck.metainfo.xml")"
echo "--version: $program_version; metainfo release: $metainfo_version"
check "quillbeck --version names the package's version" test "$program_version" = "quillbeck $(field Version)"
check "the metainfo release is the package's version" test "$metainfo_version" = "$(field Version)"

# The packaged program finds its window module where the package puts it.
window_err="$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/quillbeck" -platform no-such-platform 2>&1 || true)"
check "the packaged program loads its window" grep -qF '"no-such-platform"' <<<"$window_err"
check "holds exactly the expected files under /usr" diff -u \
  <(sed 's|^|usr/|' "$expected" | LC_ALL=C sort) \
  <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
check "files are owned by root" \
  test -z "$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$2 != "root/root"')"

exit $failed
