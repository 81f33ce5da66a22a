#!/usr/bin/env bash
# Runs one Windows program under wine for ctest. Its output goes through a file, not through the
# caller's pipes: helpers that wine starts on the program's behalf (a console host, the desktop)
# inherit the program's streams and may outlive it, and a pipe they hold would keep ctest waiting
# for the end of the output long after the program itself has ended.
set -u
output=$(mktemp "${TMPDIR:-/tmp}/vardex-wine-run.XXXXXX")
wine "$@" </dev/null >"$output" 2>&1
status=$?
cat "$output"
rm -f "$output"
exit $status
