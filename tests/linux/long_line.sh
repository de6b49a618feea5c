#!/usr/bin/env bash
# A single line larger than the program's address space: it converts exactly
# when nobody receives the trace, since it then streams through in pieces;
# when the trace is received the line must be held whole, and the run fails
# cleanly: the failure message, status 1, no file left, the source untouched.
# Usage: long_line.sh PATH/TO/albinate FOLDER   (the large files go in FOLDER)
set -u
program=$(realpath "$1")
work=$(mktemp -d "$(realpath "$2")/long-line-XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/cases.sh"

MIB=$((1024 * 1024))
FAILED="No se pudo guardar el log convertido"

# run LIMIT ANSWERS STDERR: runs the program in $dir under an address-space
# limit of LIMIT bytes; sets $status and $out. STDERR is a file, or "closed".
run() {
  local limit=$1 answers=$2 trace=$3
  if [ "$trace" = closed ]; then
    out=$(cd "$dir" && printf "$answers" | prlimit --as="$limit" timeout 120 "$program" 2>&-)
  else
    out=$(cd "$dir" && printf "$answers" | prlimit --as="$limit" timeout 120 "$program" 2>"$trace")
  fi
  status=$?
}

# The least address space, doubling from 16 MiB, in which the program
# converts a small log, and a fixed room: whatever the program links, the
# long line below is larger than that.
current=find_limit
dir="$work/find_limit"
mkdir "$dir"
printf 'a\033[0mb\n' >"$dir/small.txt"
limit=$((16 * MIB))
until run "$limit" 'small.txt\nout.txt\n\n' /dev/null && [ "$status" -eq 0 ]; do
  limit=$((limit * 2))
  [ "$limit" -le $((4096 * MIB)) ] || { echo "the program does not run under any limit"; exit 1; }
done
# A long log also needs the buffers that a small one never fills, and the
# stack of the I/O thread: a fixed room on top, whatever the log's length.
limit=$((limit + 16 * MIB))

# The streamed line: units of 46 bytes of text and a reset, so that resets
# fall across the read chunks at changing places, after two adjacent resets
# at its start; then a short last line. The plain line has no reset, so that
# holding it for the trace costs its length and no more.
unit_bytes=50
units=$(((limit + 32 * MIB) / unit_bytes))
text=$(printf 'x%.0s' $(seq 46))
units_of() { yes "$1" | tr -d '\n' | head -c $((units * ${#1})); }
make_source() {
  printf '\033[0m\033[0m'
  units_of "$text"$'\e[0m'
  printf '\r\nend\033[0m'
}
make_expected() {
  printf '\033[37m\033[0m\033[37m\033[0m\033[37m'
  units_of "$text"$'\e[0m\e[37m'
  printf '\r\n\033[37mend\033[0m\033[37m\r\n'
}
make_plain() { units_of "$text"; }

expect_files() {
  local listing
  listing=$(cd "$dir" && ls -A | tr '\n' '|')
  [ "$listing" = "$1" ] || fail "folder holds '$listing', expected '$1'"
}

# Nobody receives the trace: standard error on the null device, or closed.
for trace in /dev/null closed; do
  current="streamed, standard error ${trace#/dev/}"
  dir="$work/streamed"
  rm -rf "$dir" && mkdir "$dir"
  make_source >"$dir/long.txt"
  run "$limit" 'long.txt\nout.txt\n\n' "$trace"
  expect_status 0
  cmp -s <(make_expected) "$dir/out.txt" || fail "out.txt is not the converted log"
  expect_files "long.txt|out.txt|"
done

# Without dialogs nothing is traced unless --trace asks, whatever standard
# error is: a single line of 2 GiB from standard input streams into -o FILE.
current="2 GiB line, -o"
dir="$work/unattended"
mkdir "$dir"
big=$((2048 * MIB / unit_bytes + 1))
units=$big make_source | (cd "$dir" && prlimit --as="$limit" timeout 900 "$program" - -o out.txt 2>"$work/errors")
status=$?
expect_status 0
cmp -s <(units=$big make_expected) "$dir/out.txt" || fail "out.txt is not the converted log"
[ ! -s "$work/errors" ] || fail "standard error got: $(head -c 300 "$work/errors")"
expect_files "out.txt|"
rm -rf "$dir"

# The trace is received, so the line is held whole and memory runs out. An
# older copy under the destination's name stays as it was.
current="held whole"
dir="$work/held"
mkdir "$dir"
make_plain >"$dir/long.txt"
printf 'old\n' >"$dir/out.txt"
run "$limit" 'long.txt\nout.txt\ns\n\n' "$work/trace"
expect_status 1
grep -qF -- "[Dude] $FAILED" <<<"$out" || fail "never said: $FAILED"
cmp -s <(make_plain) "$dir/long.txt" || fail "the source changed"
[ "$(cat "$dir/out.txt")" = old ] || fail "the old out.txt changed"
expect_files "long.txt|out.txt|"
[ ! -s "$work/trace" ] || fail "standard error got bytes, though the line has no reset to trace"

# A line held whole for the trace is given room for the rest of the file at
# once: a 130 MiB line needs one copy of itself, where growing by doubling
# would hold 128 MiB and 256 MiB at the same moment.
current="held whole, one copy"
dir="$work/held_once"
mkdir "$dir"
units=$((130 * MIB / 46)) make_plain >"$dir/long.txt"
(cd "$dir" && prlimit --as=$((limit + 195 * MIB)) timeout 300 "$program" --trace="$work/trace" \
  -o out.txt long.txt 2>"$work/errors")
status=$?
expect_status 0
cmp -s <(printf '\033[37m'; cat "$dir/long.txt"; printf '\r\n') "$dir/out.txt" ||
  fail "out.txt is not the converted log"
[ ! -s "$work/errors" ] || fail "standard error got: $(head -c 300 "$work/errors")"
rm -rf "$dir"

end_cases "long lines: streamed within $((limit / MIB)) MiB of address space (2 GiB without dialogs), and held whole failed cleanly"
