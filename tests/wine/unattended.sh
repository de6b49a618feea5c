#!/usr/bin/env bash
# The Windows program under Wine in its modes for scripts, as a .bat file or
# a CI job runs it: -o with redirected output, --batch over logs with spaces
# and accents in their names and over *.log, a log from a pipe (a slow
# producer's line must come through while it stays open), a failure on
# redirected standard error, a usage error, and the trace sent to standard
# error. No case may show a message box (Wine traces every one it shows) or
# hang.
#
# Usage: unattended.sh PATH/TO/albinate.exe WORK
# WORK gets a Wine prefix for the run and the cases' folders. The Wine loader
# follows the program: /usr/lib/wine/wine for a 32-bit one, wine64 for a
# 64-bit one. Exits 77 (skipped) when that loader is missing or this kernel
# cannot run it.
set -u
export LC_ALL=C.UTF-8  # names with accents reach Wine as UTF-8

exe=$(realpath "$1")
work=$(realpath -m "$2")
source "$(dirname "$0")/wine_setup.sh"
use_loader_for "$exe"

source "$(dirname "$0")/../support/cases.sh"
rm -rf "$work" && mkdir -p "$work/cases"
source "$(dirname "$0")/../support/command_lines.sh"

make_prefix

# start NAME: a fresh case folder $dir holding monday.txt.
start() {
  current=$1
  dir="$work/cases/$1"
  mkdir -p "$dir"
  cp "$work/source" "$dir/monday.txt"
}

# run ARGS...: runs the program in $dir, standard input from $input (a file,
# default none), output into $dir/../NAME.out and .err; sets $status. Wine's
# trace of dialogs and message boxes is taken out of the error output and
# must be empty: even with no display to show it on, a message box the
# program tries to open has its dialog template read, which Wine traces.
# Wine's own errors are kept apart and shown in the test's output, so that
# a run that fails inside Wine, before the program could say anything, says
# why.
window_lines='^[0-9a-f]*:trace:\(msgbox\|dialog\):'
wine_errors='^[0-9a-f]*:err:'
run() {
  (cd "$dir" && WINEDEBUG=-all,err+all,trace+msgbox,trace+dialog timeout 60 "$WINE" "$exe" "$@" \
    <"${input:-/dev/null}" >"$dir.out" 2>"$dir.wine-err")
  status=$?
  grep -v -e "$window_lines" -e "$wine_errors" "$dir.wine-err" >"$dir.err"
  grep "$wine_errors" "$dir.wine-err" | sed "s/^/$current: wine: /" | head -n 20
  ! grep -q "$window_lines" "$dir.wine-err" ||
    fail "a window or message box came up: $(grep "$window_lines" "$dir.wine-err" | head -n 2)"
  [ "$status" -ne 124 ] || fail "the program hung"
}

# A wrong status shows the errors the program wrote.
said() { cat "$dir.err"; }
expect_converted() { cmp -s "$1" "$work/converted" || fail "$1 is not the converted log"; }
expect_quiet() {
  [ ! -s "$dir.out" ] || fail "wrote on standard output: $(head -c 200 "$dir.out")"
  [ ! -s "$dir.err" ] || fail "wrote on standard error: $(cat "$dir.err")"
}

# run_program STDIN ARGS...: the program in $dir, as the shared table runs
# it, with Wine's trace of windows taken out of its standard error.
run_program() {
  local stdin=$1
  shift
  input=$stdin run "$@"
  cp "$dir.out" "$work/stdout"
  cp "$dir.err" "$work/stderr"
  return "$status"
}
run_rows "${SHARED_CASES[@]}"

# POSIXLY_CORRECT set in the environment changes nothing: options after a
# log still count, as everywhere else.
start options_after_a_log_posixly_correct
POSIXLY_CORRECT=1 run monday.txt -v -o out.txt
expect_status 0
expect_converted "$dir/out.txt"
grep -qF "albinate: monday.txt -> out.txt: 17 bytes leídos, 3 líneas, 1 reset seguido de blanco" "$dir.err" ||
  fail "said: $(said)"

# Windows' own rows, whose reasons are the program's words: the system has
# none that say what is wrong (for a folder, Wine has none at all).
NO_MATCH="$OPEN: ningún archivo coincide con ese nombre"
WINDOWS_CASES=(
  "log_is_a_folder|mkdir folder.log||1||folder.log: $OPEN: es una carpeta|folder.log,monday.txt|-o out.txt folder.log"
  "batch_log_is_a_folder|mkdir folder.log||1||folder.log: $OPEN: es una carpeta|folder.log,monday.txt|-b folder.log"
  "wildcard_matches_nothing|||1||nada*.log: $NO_MATCH|monday.txt|-o out.txt 'nada*.log'"
  "batch_wildcard_matches_nothing|||1||nada?.log: $NO_MATCH|monday (albinated).txt*,monday.txt|-b 'nada?.log' monday.txt"
)
run_rows "${WINDOWS_CASES[@]}"

# Destinations named without a folder, the current one: a copy written
# again replaces the first, and a log may be its own destination.
start output_named_bare_twice
run -o again.txt monday.txt
run -o again.txt monday.txt
expect_status 0
expect_converted "$dir/again.txt"
expect_quiet

start batch_names
for name in "lunes con espacios.log" "otro día.v2.log" "ñandú.log"; do
  cp "$dir/monday.txt" "$dir/$name"
done
run --batch "lunes con espacios.log" "otro día.v2.log" "ñandú.log"
expect_status 0
for name in "lunes con espacios" "otro día" "ñandú"; do
  expect_converted "$dir/$name (albinated).txt"
done
expect_quiet

start batch_wildcard
cp "$dir/monday.txt" "$dir/tuesday.log"
cp "$dir/monday.txt" "$dir/otro día.log"
run -b "*.log"
expect_status 0
expect_converted "$dir/tuesday (albinated).txt"
expect_converted "$dir/otro día (albinated).txt"
[ ! -e "$dir/monday (albinated).txt" ] || fail "*.log took monday.txt too"

# Windows names ignore case: MONDAY.log's copy is monday.txt's copy, which
# must stay the first log's.
start batch_same_copy_in_another_case
printf 'otro\n' >"$dir/MONDAY.log"
run --batch monday.txt MONDAY.log
expect_status 1
expect_converted "$dir/monday (albinated).txt"
grep -q "MONDAY.log: su copia .* ya la ha escrito otro log de esta orden" "$dir.err" ||
  fail "the clash was not reported: $(cat "$dir.err")"

# A file replaced keeps its name as it is written on disk, whatever the
# letter case of the command line. Rows: case|files made, copies of
# monday.txt|arguments|the file, by its name on disk, that gets the copy.
KEEPS_ITS_NAME=(
  "log_as_its_own_destination|logs/build.log|-o LOGS\\BUILD.LOG logs\\build.log|logs/build.log"
  "destination_in_another_case|old.txt|-o OLD.TXT monday.txt|old.txt"
  "batch_copy_in_another_case|monday (albinated).txt|-b MONDAY.TXT|monday (albinated).txt"
)
for row in "${KEEPS_ITS_NAME[@]}"; do
  IFS='|' read -r name made arguments copy <<<"$row"
  start "$name"
  mkdir -p "$dir/$(dirname "$made")"
  cp "$dir/monday.txt" "$dir/$made"
  read -ra args <<<"$arguments"
  run "${args[@]}"
  expect_status 0
  expect_converted "$dir/$copy"
  listed=$(ls "$dir/$(dirname "$copy")")
  grep -qxF "$(basename "$copy")" <<<"$listed" || fail "the file was renamed: $listed"
done

start input_from_a_pipe
(cd "$dir" && printf "$source_bytes" | WINEDEBUG=-all timeout 60 "$WINE" "$exe" - >"$dir.out" 2>"$dir.err")
status=$?
expect_status 0
expect_converted "$dir.out"

# A producer that stays open until its first line has come out the other
# end: the line must not wait for more input, nor for the end of it.
start slow_producer
{
  printf 'uno\033[0m\n'
  for _ in $(seq 600); do [ -e "$dir/got" ] && break; sleep 0.1; done
  printf 'dos\n'
} | (cd "$dir" && WINEDEBUG=-all timeout 120 "$WINE" "$exe" - 2>"$dir.err") | {
  IFS= read -r -t 60 first
  touch "$dir/got"
  printf '%s\n' "$first" >"$dir/first"
  cat >"$dir/rest"
}
printf '\033[37muno\033[0m\033[37m\r\n' | cmp -s - "$dir/first" || fail "first line: $(od -c "$dir/first")"
printf '\033[37mdos\r\n\033[37m\r\n' | cmp -s - "$dir/rest" || fail "the rest: $(od -c "$dir/rest")"

# Batch copies go beside their logs, named after the file name alone.
start batch_beside_the_log
mkdir "$dir/x.y"
cp "$dir/monday.txt" "$dir/x.y/a.log"
cp "$dir/monday.txt" "$dir/x.y/b.log"
cp "$dir/monday.txt" "$dir/.punto.log"
run -b "x.y\\a.log" x.y/b.log .punto.log
expect_status 0
expect_converted "$dir/x.y/a (albinated).txt"
expect_converted "$dir/x.y/b (albinated).txt"
expect_converted "$dir/.punto (albinated).txt"
expect_quiet

# --to makes its folder and those above it, named with backslashes; a file
# in its place is told with the system's reason, as the folder's failure.
start batch_to_missing_folders_named_the_windows_way
run -b --to 'up\load' monday.txt
expect_status 0
expect_converted "$dir/up/load/monday (albinated).txt"
start batch_to_a_file
printf 'old\n' >"$dir/upload"
run -b --to upload monday.txt
expect_status 1
grep -q "^albinate: upload: no se pudo crear la carpeta: [^ ]" "$dir.err" || fail "standard error: $(cat "$dir.err")"

# The trace may not go to a log or the destination, in any letter case:
# refused before anything is written.
for row in "log|--trace=MONDAY.TXT -o out.txt monday.txt" "destination|--trace=.\\OUT.TXT -o out.txt monday.txt"; do
  start "trace_onto_the_${row%%|*}"
  read -ra args <<<"${row#*|}"
  run "${args[@]}"
  expect_status 2
  grep -qF "la traza no puede ir a" "$dir.err" || fail "standard error: $(cat "$dir.err")"
  cmp -s "$dir/monday.txt" "$work/source" || fail "the log changed"
  [ ! -e "$dir/out.txt" ] || fail "out.txt exists"
done

# A bare --trace is standard error, and takes no log.
start trace_bare
run -o out.txt --trace monday.txt
expect_status 0
expect_converted "$dir/out.txt"
printf "$trace_bytes" | cmp -s - "$dir.err" || fail "the trace on standard error: $(od -c "$dir.err" | head)"

# A trace file that exists is replaced: nothing of a longer old trace is
# left behind the new one.
start trace_file_replaced
for _ in $(seq 50); do printf 'an older, longer trace\n'; done >"$dir/trace.txt"
run --trace=trace.txt -o out.txt monday.txt
expect_status 0
expect_converted "$dir/out.txt"
printf "$trace_bytes" | cmp -s - "$dir/trace.txt" || fail "trace.txt: $(od -c "$dir/trace.txt" | head -n 5)"

# A trace that cannot be written all the way (here past a file size limit
# that the copy stays under: the trace shows the long line twice) is told at
# the end with the system's reason, and the copy is still made. The Wine
# server runs already, outside the limit.
start trace_fails
line=$(printf 'l%.0s' $(seq 3000))
printf '%s\033[0m\n' "$line" >"$dir/long.log"
(cd "$dir" && trap '' XFSZ && WINEDEBUG=-all prlimit --fsize=4096 timeout 60 "$WINE" "$exe" \
  --trace=trace.txt -o out.txt long.log >"$dir.out" 2>"$dir.err")
status=$?
expect_status 1
grep -q "^albinate: trace.txt: no se pudo escribir la traza: [^ ]" "$dir.err" ||
  fail "standard error: $(cat "$dir.err")"
printf '\033[37m%s\033[0m\033[37m\r\n\033[37m\r\n' "$line" | cmp -s - "$dir/out.txt" ||
  fail "out.txt is not the converted log"

# A copy that fails part way, in one of the large blocks written behind the
# conversion, fails the run and leaves nothing behind. Wine gives no reason
# for a write cut short by the file size limit, whichever thread made it,
# so the program says what it saw.
start copy_fails_part_way
write_big_log "$dir/big.log"
(cd "$dir" && trap '' XFSZ && WINEDEBUG=-all prlimit --fsize=100000 timeout 60 "$WINE" "$exe" \
  -o out.txt big.log >"$dir.out" 2>"$dir.err")
status=$?
expect_status 1
cut_short="albinate: big.log: No se pudo guardar el log convertido: el sistema solo aceptó una parte de la copia, sin decir por qué"
grep -qxF "$cut_short"$'\r' "$dir.err" ||
  fail "standard error: $(cat "$dir.err")"
[ "$(ls -A "$dir")" = "$(printf 'big.log\nmonday.txt')" ] || fail "left behind: $(ls -A "$dir")"

# The same device for standard input and output is not the same file.
start same_device
(cd "$dir" && WINEDEBUG=-all timeout 60 "$WINE" "$exe" - </dev/null >/dev/null 2>"$dir.err")
status=$?
expect_status 0

# A reader that stops early ends the run quietly, with status 1. The pipe's
# reading end is closed before the program starts.
start reader_gone
write_big_log "$dir/big.log"
for log in monday.txt big.log; do
  current="reader_gone $log"
  said=$(cd "$dir" && WINEDEBUG=-all timeout 60 python3 -c '
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
run = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
print("%d|%s" % (run.returncode, run.stderr.decode(errors="replace")), end="")' "$WINE" "$exe" -o - "$log")
  [ "$said" = "1|" ] || fail "said '$said', expected status 1 and nothing"
done

start trace_to_stderr
run --trace=- -o out.txt monday.txt
expect_status 0
printf "$trace_bytes" | cmp -s - "$dir.err" ||
  fail "the trace on standard error: $(od -c "$dir.err" | head)"

end_cases "the Windows program converted without dialogs under Wine"
