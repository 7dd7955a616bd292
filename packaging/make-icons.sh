#!/usr/bin/env bash
# Renders the program icon (resources/quillbeck.svg) into the PNG sizes of the
# hicolor icon theme under packaging/icons/. The PNGs are committed so that a
# build needs no SVG renderer; run this again whenever the SVG changes.
#
# Usage: packaging/make-icons.sh           rewrite packaging/icons/
#        packaging/make-icons.sh --check   fail when packaging/icons/ differs
#                                          from a fresh rendering of the SVG
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
svg="$here/../resources/quillbeck.svg"
icons="$here/icons"
app_id=net.quillbeck.Quillbeck

command -v rsvg-convert >/dev/null 2>&1 || {
  echo "SKIP: rsvg-convert is not installed (Debian package librsvg2-bin)"
  exit 77
}

render_into() {
  local out="$1" size
  for size in $(cat "$here/icon-sizes.txt"); do
    mkdir -p "$out/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
      --output "$out/${size}x${size}/$app_id.png" "$svg"
  done
}

if [ "${1:-}" = --check ]; then
  fresh="$(mktemp -d)"
  trap 'rm -rf "$fresh"' EXIT
  render_into "$fresh"
  if ! diff -r "$fresh" "$icons"; then
    echo "packaging/icons/ is out of date with resources/quillbeck.svg:" \
         "run packaging/make-icons.sh and commit the result" >&2
    exit 1
  fi
  echo "packaging/icons/ matches resources/quillbeck.svg"
else
  rm -rf "$icons"
  render_into "$icons"
fi
