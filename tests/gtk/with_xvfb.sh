#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: with_xvfb.sh COMMAND...
# Exits 77 (skipped) when Xvfb is missing, else with the command's status.
set -u
command -v Xvfb >/dev/null || { echo "missing: Xvfb"; exit 77; }
source "$(dirname "$0")/../support/xvfb.sh"
logs=$(mktemp -d)
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; rm -rf "$logs"' EXIT
start_display "$logs" || exit 1
"$@"
