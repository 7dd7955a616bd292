#!/bin/sh
# Runs a command while two processes keep two processors busy, and stops them
# afterwards, whatever the command's end: tests that must hold on a loaded
# machine run through it. Exits with the command's status.
set -u
if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi
busy=""
stop_busy() {
    # Only the processes started here, by their ids.
    [ -n "$busy" ] && kill $busy 2>/dev/null
    [ -n "$busy" ] && wait $busy 2>/dev/null
    busy=""
}
trap stop_busy EXIT
trap 'stop_busy; exit 130' INT TERM
for _ in 1 2; do
    yes > /dev/null &
    busy="$busy $!"
done
"$@"
status=$?
stop_busy
exit "$status"
