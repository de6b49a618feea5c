#!/usr/bin/env bash
# The terminal as the judge: every recorded log in FIXTURES is converted,
# and xterm.js renders the log and its copies at the size the log was
# recorded at. The default copy must show the log's text, row by row (its
# colours differ: every line of a copy starts white). A copy made with one
# of the OPTIONS given must show the same rows, text and colours alike, as
# the copy made with the same options but --collapse.
# Usage: judge.sh ALBINATE FIXTURES [OPTIONS]...
#   each OPTIONS is one word of options for albinate, such as
#   "--collapse --all-resets".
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

# convert LOG SIZE NAME [OPTION]...: the copy of LOG made with the options,
# rendered into $work/NAME.rows. False when that failed.
convert() {
  local log=$1 size=$2 name=$3
  shift 3
  if ! "$albinate" "$@" -o "$work/$name" "$log" >"$work/said" 2>&1; then
    fail "albinate $* failed: $(cat "$work/said")"
    return 1
  fi
  render "$work/$name" "$size" >"$work/$name.rows" || { fail "render of the copy failed"; return 1; }
}

# differ WHAT FILE FILE: fails unless the two renderings are the same.
differ() {
  if ! diff -u "$2" "$3" >"$work/diff"; then
    fail "$1:"
    head -n 40 "$work/diff"
  fi
}

# text_of ROWS: the rows' text alone.
text_of() {
  sed 's/^\("\([^"\\]\|\\.\)*"\).*/\1/' "$1"
}

found=0
for log in "$fixtures"/*.log; do
  [ -e "$log" ] || continue
  found=$((found + 1))
  name=$(basename "$log" .log)
  size=${name##*.}
  current="$(basename "$log")"
  render "$log" "$size" --lf-is-eol >"$work/log.rows" || { fail "render of the log failed"; continue; }
  if convert "$log" "$size" default; then
    differ "the copy shows another text than the log" <(text_of "$work/log.rows") \
      <(text_of "$work/default.rows")
  fi
  for options in "$@"; do
    current="$(basename "$log") $options"
    reference=$(printf '%s\n' $options | grep -vx -- --collapse | tr '\n' ' ')
    # shellcheck disable=SC2086  # each word is one option
    convert "$log" "$size" reference $reference && convert "$log" "$size" optioned $options &&
      differ "the copy shows other rows than with ${reference:-no option}" \
        "$work/reference.rows" "$work/optioned.rows"
  done
done
current=fixtures
[ "$found" -gt 0 ] || fail "no fixture in $fixtures"
end_cases "$found fixtures render alike"
