#!/usr/bin/env bash
# Runs one Windows program under wine for ctest. Its output goes through a file, not through the
# caller's pipes: helpers that wine starts on the program's behalf (a console host, the desktop)
# inherit the program's streams and may outlive it, and a pipe they hold would keep ctest waiting
# for the end of the output long after the program itself has ended.
#
# Under load wine now and then fails to start a program at all: it ends with an error and has
# written nothing. Such a run is tried once more, and says so; a program that started and failed,
# or that fails to start twice, fails as it is.
set -u
output=$(mktemp "${TMPDIR:-/tmp}/vardex-wine-run.XXXXXX")
trap 'rm -f "$output"' EXIT
wine "$@" </dev/null >"$output" 2>&1
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$output" ]; then
    echo "wine-run: $1 ended with $status before writing anything; running it once more" >&2
    wine "$@" </dev/null >"$output" 2>&1
    status=$?
fi
cat "$output"
exit $status
