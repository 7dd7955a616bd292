#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet.
# A name of the form "cmd:package" installs the package only when the
# command cmd is missing (node may come from outside Debian's archive).
set -euo pipefail

missing=()
for item in "$@"; do
  if [[ "$item" == *:* ]]; then
    command -v "${item%%:*}" >/dev/null 2>&1 || missing+=("${item#*:}")
  elif ! dpkg-query -W -f='${Status}' "$item" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$item")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# No question is asked, and none can wait for an answer (no standard input).
"${as_root[@]}" apt-get update </dev/null
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
