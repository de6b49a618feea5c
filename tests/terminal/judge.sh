#!/usr/bin/env bash
# The terminal as the judge: every recorded log in FIXTURES, its conversion,
# and its conversion with each option set given, rendered by xterm.js at the
# size the log was recorded at, must show the same rows with the same text
# and the same colours, the default foreground of the log counting as the
# white every converted line starts with.
# Usage: judge.sh ALBINATE FIXTURES [OPTIONS]...
#   each OPTIONS is one word of options for albinate, such as --collapse.
# A fixture is named NAME.COLUMNSxROWS.log. Exits 77 (skipped) without node.
set -uo pipefail
albinate=$1
fixtures=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/cases.sh"

command -v node >/dev/null || { echo "node is missing: skipped"; exit 77; }
[ -d "$here/node_modules/@xterm/headless" ] ||
  { echo "FAIL: run scripts/setup, which installs xterm.js into $here/node_modules"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render FILE SIZE [FLAG]...: what the terminal shows of FILE.
render() {
  local file=$1 size=$2
  shift 2
  node "$here/render.js" "$file" "${size%x*}" "${size#*x}" --default-is-white "$@"
}

# judge LOG SIZE [OPTION]...: the conversion with OPTION shows what the log shows.
judge() {
  local log=$1 size=$2
  shift 2
  current="$(basename "$log") ${*:-(default)}"
  if ! "$albinate" "$@" -o "$work/copy" "$log" >"$work/said" 2>&1; then
    fail "albinate failed: $(cat "$work/said")"
    return
  fi
  render "$work/copy" "$size" >"$work/copy.rows" || { fail "render failed"; return; }
  if ! diff -u "$work/log.rows" "$work/copy.rows" >"$work/diff"; then
    fail "the copy shows other rows than the log:"
    head -n 40 "$work/diff"
  fi
}

found=0
for log in "$fixtures"/*.log; do
  [ -e "$log" ] || continue
  found=$((found + 1))
  name=$(basename "$log" .log)
  size=${name##*.}
  render "$log" "$size" --lf-is-eol >"$work/log.rows" || { fail "render of $log failed"; continue; }
  judge "$log" "$size"
  for options in "$@"; do
    # shellcheck disable=SC2086  # each word is one option
    judge "$log" "$size" $options
  done
done
current=fixtures
[ "$found" -gt 0 ] || fail "no fixture in $fixtures"
end_cases "$found fixtures render alike"
