#!/usr/bin/env bash
# Checks the generated bash completion against the program's own --help:
# after `quillbeck` it offers the commands and --help/--version that the
# usage lines name, after `quillbeck encode -` (and decode) exactly the
# options that command's --help lists, files after -o and for FILE, and
# nothing after --threads.
#
# Usage: check-completion.sh <completion-script> <program>
set -euo pipefail
completion="$1"
program="$2"
failed=0

# shellcheck source=/dev/null
source "$completion"

# What the completion offers for a command line whose last word is the one
# being completed, one word a line, sorted.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _quillbeck
  if [ ${#COMPREPLY[@]} -gt 0 ]; then printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort; fi
}

expect() {  # expect <what> <expected words, one a line> <offered words, one a line>
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1" >&2
    diff <(echo "$2") <(echo "$3") >&2 || true
    failed=1
  fi
}

usage="$("$program" --help)"
commands="$(sed -n 's/^.*quillbeck \([a-z][a-z]*\) .*/\1/p' <<<"$usage")
$(grep -oE -- '--(help|version)' <<<"$usage")"
expect "quillbeck <Tab> offers the commands of the usage lines" \
  "$(LC_ALL=C sort -u <<<"$commands")" "$(offered quillbeck '')"

for command in encode decode; do
  # Option lines of --help start with two spaces and a dash: "  -o, --output OUT".
  options="$("$program" "$command" --help | grep -E '^  +-' | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,')"
  [ -n "$options" ] || { echo "FAILED: no options found in '$command --help'" >&2; failed=1; }
  expect "quillbeck $command -<Tab> offers the options of '$command --help'" \
    "$(LC_ALL=C sort -u <<<"$options")" "$(offered quillbeck "$command" -)"
done

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
touch "$folder/notes.txt" "$folder/-dashed.txt"
cd "$folder"
expect "a file after -o" "notes.txt" "$(offered quillbeck encode -o no)"
expect "a file after -o, also one that starts with a dash" "-dashed.txt" "$(offered quillbeck encode -o -)"
expect "a file after --output" "notes.txt" "$(offered quillbeck decode --output no)"
expect "a file for FILE" "notes.txt" "$(offered quillbeck encode --quiet no)"
expect "nothing after --threads" "" "$(offered quillbeck encode --threads '')"

exit $failed
