#!/usr/bin/env bash
# Formats a manual page as man does and fails on any warning; reports the
# test skipped (exit 77) when man is not installed.
#
# Usage: check-man-page.sh <page>
set -euo pipefail
command -v man >/dev/null 2>&1 || { echo "SKIP: man is not installed (man-db)"; exit 77; }
warnings="$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)"
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }
# Formatting must have produced the page itself.
MANWIDTH=80 man -l "$1" 2>/dev/null | grep -q 'quillbeck encode' || { echo "no page text from $1" >&2; exit 1; }
