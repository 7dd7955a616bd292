#!/usr/bin/env bash
# Runs a validator, or reports the test skipped (exit 77) when the machine
# lacks it.
set -euo pipefail
command -v "$1" >/dev/null 2>&1 || { echo "SKIP: $1 is not installed"; exit 77; }
exec "$@"
