#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: with_xvfb.sh COMMAND...
# Exits 77 (skipped) when Xvfb is missing, else with the command's status.
set -u
command -v Xvfb >/dev/null || { echo "missing: Xvfb"; exit 77; }
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
for ((tries = 0; tries < 100; tries++)); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb gave no display"; exit 1; }
DISPLAY=":$(cat "$display_file")" "$@"
