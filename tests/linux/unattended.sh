#!/usr/bin/env bash
# The built Linux program in its modes for scripts (-o, a log from standard
# input, --batch): a table of command lines with their status, standard
# output, standard error and the files they leave; then pipes, a slow
# producer and the trace.
# Usage: unattended.sh PATH/TO/albinate
set -u
program=$(realpath "$1")
work=$(mktemp -d /tmp/albinate-unattended-XXXXXX)  # a folder name without a dot
trap 'rm -rf "$work"' EXIT
export LC_ALL=C  # the system's reasons for a failure in English
export ALBINATE_DIALOGS=terminal  # a dialog, if one came, would ask in the terminal, not hang on a window

source "$(dirname "$0")/../support/cases.sh"
source "$(dirname "$0")/../support/command_lines.sh"
long_name=$(printf 'n%.0s' $(seq $((245 - ${#work} - 24))))  # its copy's path passes 256 characters

# The rows both systems share, then Linux's own of the table: links, FIFOs, the system's reasons in
# English, and names past the length Windows programs take.
CASES=(
  "${SHARED_CASES[@]}"
  "batch_fifo|mkfifo pipe.log && { timeout 20 sh -c 'cat monday.txt >pipe.log' >/dev/null 2>&1 & }||0|||monday.txt,pipe (albinated).txt*,pipe.log|-b pipe.log"
  "batch_to_a_file|echo old >upload||1||albinate: upload: no se pudo crear la carpeta: Not a directory|monday.txt,upload=old|-b --to upload monday.txt"
  "batch_to_under_a_file|echo old >upload||1||albinate: upload/sub: no se pudo crear la carpeta: Not a directory|monday.txt,upload=old|-b --to upload/sub monday.txt"
  "batch_proposal_past_the_dialogs_buffer|cp monday.txt $long_name||0|||monday.txt,$long_name,$long_name (albinated).txt*|-b $long_name"
  "output_dangling_link|ln -s target.txt out.txt||0|||monday.txt,out.txt,target.txt*|-o out.txt monday.txt"
  "output_dangling_link_into_a_folder|mkdir sub && ln -s sub/target.txt out.txt||0|||monday.txt,out.txt,sub,sub/target.txt*|-o out.txt monday.txt"
  "output_dangling_link_into_a_missing_folder|ln -s nowhere/target.txt out.txt||1||monday.txt: $SAVE: No such file or directory|monday.txt,out.txt|-o out.txt monday.txt"
  "output_dangling_link_in_a_subfolder|mkdir d && ln -s target.txt d/out.txt||0|||d,d/out.txt,d/target.txt*,monday.txt|-o d/out.txt monday.txt"
  "batch_no_clobber_dangling_link|ln -s nowhere.txt 'monday (albinated).txt'||0||ya existe|monday (albinated).txt,monday.txt|-b -n monday.txt"
  "log_is_a_folder|mkdir folder.log||1||folder.log: $OPEN: Is a directory|folder.log,monday.txt|-o out.txt folder.log"
  "batch_log_is_a_folder|mkdir folder.log||1||folder.log: $OPEN: Is a directory|folder.log,monday.txt|-b folder.log"
  "log_unreadable|||1||/proc/self/mem: No se pudo leer el log: Input/output error|monday.txt|-o out.txt /proc/self/mem"
  "log_is_a_fifo|mkfifo pipe.log && { timeout 20 sh -c 'cat monday.txt >pipe.log' >/dev/null 2>&1 & }||0|||monday.txt,out.txt*,pipe.log|-o out.txt pipe.log"
  "trace_is_the_log_by_a_link|ln -s monday.txt link.txt||2||que es el LOG './monday.txt'|link.txt,monday.txt|--trace=link.txt -o out.txt ./monday.txt"
)

# run_program STDIN ARGS...: the program in $dir, as the table runs it.
run_program() {
  local stdin=$1
  shift
  (cd "$dir" && timeout 20 "$program" "$@" <"$stdin" >"$work/stdout" 2>"$work/stderr")
}
run_rows "${CASES[@]}"

# The shared rows' lines in full, with Linux's reasons, the copy's full path
# in a clash, and the bytes left out behind a Ctrl-Z in a file read from
# standard input.
while IFS='|' read -r name line; do
  current=$name
  [ "$(cat "$work/cases/$name.err")" = "albinate: $line" ] || fail "said: $(cat "$work/cases/$name.err")"
done <<LINES
input_ctrl_z|-: El log terminaba en un Ctrl-Z (byte 8); lo que seguía (2 bytes) no se ha copiado.
batch_no_clobber_after_a_clash|a.txt: su copia «a (albinated).txt» $CLASH
batch_to_same_file_names|dos/a.log: su copia «subir/a (albinated).txt» $CLASH
batch_one_missing|missing.txt: $OPEN: No such file or directory
output_missing_log|missing.txt: $OPEN: No such file or directory
output_into_missing_folder|monday.txt: $SAVE: No such file or directory
trace_unwritable|nowhere/trace.txt: no se pudo abrir la traza: No such file or directory
LINES

# The place a case runs: a fresh folder holding monday.txt.
start() {
  current=$1
  dir="$work/more/$1"
  mkdir -p "$dir"
  cp "$work/source" "$dir/monday.txt"
}

# -v: one line per log, with the source, the destination, the bytes read,
# the lines written and the resets followed by white; the same counts when
# the trace is kept, which makes the program hold each line whole.
for trace in "" --trace=trace.txt; do
  start "verbose${trace:+_with_trace}"
  (cd "$dir" && "$program" $trace -v -b monday.txt 2>"$work/stderr")
  line="albinate: monday.txt -> monday (albinated).txt: 17 bytes leídos, 3 líneas, 1 reset seguido de blanco"
  [ "$(cat "$work/stderr")" = "$line" ] ||
    fail "verbose line: $(cat "$work/stderr")"
done
# Each destination as it is reached from the current folder, in every mode,
# and a name with a line feed quoted as the shell quotes it, so that each
# log keeps to one line. Rows: arguments | the line's start.
start verbose_destinations
mkdir "$dir/sub" "$dir/up"
cp "$work/source" "$dir/sub/a.log"
cp "$work/source" "$dir/a"$'\n'"b.log"
while IFS='|' read -r arguments said; do
  eval "args=($arguments)"
  (cd "$dir" && "$program" "${args[@]}" 2>"$work/stderr")
  [ "$(cut -d: -f1-2 <"$work/stderr")" = "albinate: $said" ] ||
    fail "$arguments: verbose line: $(cat "$work/stderr")"
done <<ROWS
-v -b monday.txt|monday.txt -> monday (albinated).txt
-v -b ./monday.txt|./monday.txt -> ./monday (albinated).txt
-v -b sub/a.log|sub/a.log -> sub/a (albinated).txt
-v -b --to up sub/a.log|sub/a.log -> up/a (albinated).txt
-v -b --to "$dir/up" monday.txt|monday.txt -> $dir/up/monday (albinated).txt
-v -b "$dir/sub/../monday.txt"|$dir/sub/../monday.txt -> $dir/sub/../monday (albinated).txt
-v -o out.txt sub/a.log|sub/a.log -> out.txt
-v -b \$'a\nb.log'|'a'\$'\\n''b.log' -> 'a'\$'\\n''b (albinated).txt'
-v -o \$'o\nut.txt' monday.txt|monday.txt -> 'o'\$'\\n''ut.txt'
ROWS
# A clash, a failure and a refused trace name a file with a line feed
# quoted too.
cp "$dir/a"$'\n'"b.log" "$dir/a"$'\n'"b.txt"
while IFS='|' read -r arguments said; do
  eval "args=($arguments)"
  (cd "$dir" && "$program" "${args[@]}" 2>"$work/stderr")
  [ "$(cat "$work/stderr")" = "albinate: $said" ] || fail "$arguments: said: $(cat "$work/stderr")"
done <<ROWS
-b \$'a\nb.log' \$'a\nb.txt'|'a'\$'\\n''b.txt': su copia «'a'\$'\\n''b (albinated).txt'» $CLASH
-o out.txt \$'a\nc.log'|'a'\$'\\n''c.log': $OPEN: No such file or directory
--trace=\$'a\nb.log' -o out.txt \$'a\nb.log'|la traza no puede ir a 'a'\$'\\n''b.log', que es el LOG 'a'\$'\\n''b.log'; $USAGE para más información
ROWS
# POSIXLY_CORRECT set in the environment changes nothing: options after a
# log still count, as everywhere else.
start options_after_a_log_posixly_correct
(cd "$dir" && POSIXLY_CORRECT=1 "$program" monday.txt -v -o out.txt 2>"$work/stderr")
[ "$(cat "$work/stderr")" = "albinate: monday.txt -> out.txt: 17 bytes leídos, 3 líneas, 1 reset seguido de blanco" ] ||
  fail "said: $(cat "$work/stderr")"
cmp -s "$dir/out.txt" "$work/converted" || fail "out.txt is not the converted log"
# One of a kind is said in the singular. Rows: log bytes | counts said.
start verbose_singular
for row in 'x|1 byte leído, 1 línea, 0 resets seguidos de blanco' \
           '\033[0m\n\033[0m|9 bytes leídos, 2 líneas, 2 resets seguidos de blanco'; do
  printf "${row%%|*}" >"$dir/one.log"
  (cd "$dir" && "$program" -v -o - one.log 2>"$work/stderr" >/dev/null)
  [ "$(cat "$work/stderr")" = "albinate: one.log -> -: ${row#*|}" ] ||
    fail "verbose line: $(cat "$work/stderr")"
done

# A Ctrl-Z ends the log: -v counts the bytes before it, read from a file or
# from standard input, never those past it.
start verbose_ctrl_z
printf 'ab\032cd\n' >"$dir/z.log"
(cd "$dir" && "$program" -v -o out.txt z.log 2>"$work/stderr")
grep -qxF "albinate: z.log -> out.txt: 2 bytes leídos, 1 línea, 0 resets seguidos de blanco" \
  "$work/stderr" || fail "verbose line of a file: $(cat "$work/stderr")"
(cd "$dir" && "$program" -v - <z.log 2>"$work/stderr" >/dev/null)
grep -qxF "albinate: - -> -: 2 bytes leídos, 1 línea, 0 resets seguidos de blanco" \
  "$work/stderr" || fail "verbose line of standard input: $(cat "$work/stderr")"

# Every copy of a batch takes its permissions from the umask, the last as
# the first. Rows: umask | the copies' mode.
for row in '022|-rw-r--r--' '077|-rw-------' '002|-rw-rw-r--'; do
  start "batch_umask_${row%%|*}"
  cp "$dir/monday.txt" "$dir/a.log" && cp "$dir/monday.txt" "$dir/b.log"
  (cd "$dir" && umask "${row%%|*}" && "$program" -b a.log b.log 2>"$work/stderr")
  for copy in "a (albinated).txt" "b (albinated).txt"; do
    mode=$(stat -c %A "$dir/$copy" 2>&1)
    [ "$mode" = "${row#*|}" ] || fail "$copy has mode $mode, expected ${row#*|}"
  done
done

# A link that points to nothing yet, as the destination: the copy lands
# where the link points, and the link stays a link.
for row in output_dangling_link output_dangling_link_into_a_folder output_dangling_link_into_a_missing_folder; do
  current=$row
  [ -L "$work/cases/$row/out.txt" ] || fail "out.txt is no longer a link"
done

# The dialogs' 256-character path buffer plays no part in the modes for
# scripts: a log whose full path passes 256 characters, named from inside
# its folder or by its full path, a destination and a --to folder as long,
# and its batch copy.
start long_paths
deep="$dir/$(printf 'd%.0s' $(seq 120))/$(printf 'e%.0s' $(seq 120))"
mkdir -p "$deep/upload"
cp "$work/source" "$deep/monday.txt"
[ ${#deep} -gt 256 ] || fail "made a folder of ${#deep} characters"
while IFS='|' read -r where arguments copy; do
  eval "args=($arguments)"
  (cd "$where" && timeout 20 "$program" "${args[@]}" 2>"$work/stderr")
  status=$?
  [ "$status" -eq 0 ] || fail "$arguments: status $status: $(cat "$work/stderr")"
  cmp -s "$copy" "$work/converted" || fail "$arguments: $copy is not the converted log"
done <<CASES
$deep|-o out.txt monday.txt|$deep/out.txt
$dir|-o "$deep/full.txt" "$deep/monday.txt"|$deep/full.txt
$deep|-b monday.txt|$deep/monday (albinated).txt
$dir|-b --to "$deep/upload" "$deep/monday.txt"|$deep/upload/monday (albinated).txt
CASES

# Standard output that is the log itself would eat it: refused.
start output_onto_the_log
(cd "$dir" && "$program" -o - monday.txt >>monday.txt 2>"$work/stderr")
[ $? -eq 1 ] || fail "status $?, expected 1"
grep -qxF "albinate: monday.txt: $SAVE: el destino es el propio log" "$work/stderr" ||
  fail "said: $(cat "$work/stderr")"
cmp -s "$dir/monday.txt" "$work/source" || fail "the log changed"

# --help and --version whose text cannot be written, here since the file
# may grow no larger (with the signal for that ignored, the write fails, as
# on a full disk): status 1 and the reason. Standard error is a pipe, which
# no size limit touches.
for option in --help --version; do
  start "unwritten$option"
  said=$(cd "$dir" && ulimit -f 0 && trap '' XFSZ && "$program" "$option" 2>&1 >"$dir/out")
  status=$?
  [ "$status" -eq 1 ] || fail "status $status, expected 1"
  [ "$said" = "albinate: no se pudo escribir: File too large" ] || fail "said: $said"
done

# The same device for standard input and output is not the same file.
start same_device
(cd "$dir" && "$program" - </dev/null >/dev/null 2>"$work/stderr")
[ $? -eq 0 ] || fail "status $?, expected 0: $(cat "$work/stderr")"

# A process substitution is read as a stream, line by line.
start process_substitution
(cd "$dir" && "$program" -o out.txt <(cat monday.txt) 2>"$work/stderr")
[ $? -eq 0 ] || fail "status $?, expected 0: $(cat "$work/stderr")"
cmp -s "$dir/out.txt" "$work/converted" || fail "out.txt is not the converted log"

# A reader that stops early ends the run quietly, with the status cat has
# in the same place (killed by SIGPIPE). The pipe's reading end is closed
# before the program starts, so that no write can go through first.
# to_closed_pipe COMMAND...: prints "status|standard error".
to_closed_pipe() {
  python3 -c '
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
run = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
status = run.returncode if run.returncode >= 0 else 128 - run.returncode
print("%d|%s" % (status, run.stderr.decode(errors="replace")), end="")' "$@"
}
start reader_gone
write_big_log "$dir/big.log"
cat_said=$(cd "$dir" && to_closed_pipe cat monday.txt)
for arguments in "-o - monday.txt" "-o - big.log" "--help" "--version"; do
  current="reader_gone $arguments"
  read -ra args <<<"$arguments"
  said=$(cd "$dir" && to_closed_pipe "$program" "${args[@]}")
  [ "$said" = "$cat_said" ] || fail "said '$said', cat '$cat_said'"
done
for log in monday.txt big.log; do
  current="reader_gone_at_input $log"
  said=$(cd "$dir" && to_closed_pipe sh -c 'exec "$0" - <"$1"' "$program" "$log")
  [ "$said" = "$cat_said" ] || fail "said '$said', cat '$cat_said'"
done

# A closed standard output is a failure, with the system's reason, for a
# short log and for one written behind the conversion.
CLOSED=(
  "-|monday.txt|albinate: -: $SAVE: Bad file descriptor"
  "-|big.log|albinate: -: $SAVE: Bad file descriptor"
  "--help|monday.txt|albinate: no se pudo escribir: Bad file descriptor"
)
for row in "${CLOSED[@]}"; do
  IFS='|' read -r option log said <<<"$row"
  start "closed_stdout $option $log"
  write_big_log "$dir/big.log"
  (cd "$dir" && "$program" "$option" <"$log" >&- 2>"$work/stderr")
  status=$?
  [ "$status" -eq 1 ] || fail "status $status, expected 1"
  [ "$(cat "$work/stderr")" = "$said" ] || fail "said: $(cat "$work/stderr")"
done

# A closed standard input is no empty log: reading it fails, with the
# system's reason, and the destination stays as it was.
start closed_stdin
echo old >"$dir/out.txt"
(cd "$dir" && "$program" - -o out.txt <&- 2>"$work/stderr")
status=$?
[ "$status" -eq 1 ] || fail "status $status, expected 1"
[ "$(cat "$work/stderr")" = "albinate: -: No se pudo leer el log: Bad file descriptor" ] ||
  fail "said: $(cat "$work/stderr")"
[ "$(cat "$dir/out.txt")" = old ] || fail "out.txt changed"
[ "$(ls -A "$dir")" = "$(printf 'monday.txt\nout.txt')" ] || fail "left: $(ls -A "$dir")"

# A producer that writes a line and stays open until that line has come
# out the other end: the line must not wait for more input, nor for the end.
start slow_producer
{
  printf 'uno\033[0m\n'
  for _ in $(seq 600); do [ -e "$dir/got" ] && break; sleep 0.1; done
  printf 'dos\n'
} | timeout 120 "$program" - 2>"$work/stderr" | {
  IFS= read -r -t 60 first
  touch "$dir/got"
  printf '%s\n' "$first" >"$dir/first"
  cat >"$dir/rest"
}
printf '\033[37muno\033[0m\033[37m\r\n' | cmp -s - "$dir/first" || fail "first line: $(od -c "$dir/first")"
[ -e "$dir/got" ] || fail "no line before the producer closed"
printf '\033[37mdos\r\n\033[37m\r\n' | cmp -s - "$dir/rest" || fail "the rest: $(od -c "$dir/rest")"

# The trace: nowhere without --trace, even on a redirected standard error;
# --trace=FILE and --trace=- send it where they say, and nothing else.
start trace_to_a_file
(cd "$dir" && "$program" --trace=trace.txt -o out.txt monday.txt 2>"$work/stderr")
cmp -s "$dir/trace.txt" "$work/trace" || fail "trace.txt: $(od -c "$dir/trace.txt" | head)"
[ ! -s "$work/stderr" ] || fail "standard error got: $(cat "$work/stderr")"
cmp -s "$dir/out.txt" "$work/converted" || fail "out.txt is not the converted log"

# A trace file that is there already is replaced, not added to nor written
# over in part.
start trace_replaces_a_file
yes 'an older and longer trace' | head -n 100 >"$dir/trace.txt"
(cd "$dir" && "$program" --trace=trace.txt -o out.txt monday.txt 2>"$work/stderr")
cmp -s "$dir/trace.txt" "$work/trace" || fail "trace.txt: $(od -c "$dir/trace.txt" | head)"

start trace_to_stderr
(cd "$dir" && "$program" --trace=- -b monday.txt 2>"$work/stderr")
cmp -s "$work/stderr" "$work/trace" || fail "standard error: $(od -c "$work/stderr" | head)"

# A bare --trace is standard error, and never takes the next word: at the
# end of the line or before the log.
for arguments in "-o out.txt monday.txt --trace" "-o out.txt --trace monday.txt"; do
  start "trace_bare $arguments"
  read -ra args <<<"$arguments"
  (cd "$dir" && "$program" "${args[@]}" 2>"$work/stderr")
  cmp -s "$work/stderr" "$work/trace" || fail "standard error: $(od -c "$work/stderr" | head)"
  cmp -s "$dir/out.txt" "$work/converted" || fail "out.txt is not the converted log"
  cmp -s "$dir/monday.txt" "$work/source" || fail "the log changed"
done

# A trace onto the file standard input reads, or standard output writes, is
# refused before anything is written.
start trace_is_standard_input
(cd "$dir" && "$program" --trace=monday.txt - <monday.txt >"$work/stdout" 2>"$work/stderr")
[ $? -eq 2 ] || fail "status $?, expected 2"
grep -qF "que es el LOG '-'" "$work/stderr" || fail "said: $(cat "$work/stderr")"
cmp -s "$dir/monday.txt" "$work/source" || fail "the log changed"
start trace_is_standard_output
(cd "$dir" && "$program" --trace=out.txt - <monday.txt >out.txt 2>"$work/stderr")
[ $? -eq 2 ] || fail "status $?, expected 2"
grep -qF "que es el destino de la copia" "$work/stderr" || fail "said: $(cat "$work/stderr")"

# A trace that cannot be written all the way (here past a file size limit
# that the copy stays under: the trace shows the long line twice) is told
# at the end with the system's reason, and the copy is still made.
start trace_fails
line=$(printf 'l%.0s' $(seq 3000))
printf '%s\033[0m\n' "$line" >"$dir/long.log"
(cd "$dir" && trap '' XFSZ && prlimit --fsize=4096 "$program" --trace=trace.txt -o out.txt long.log 2>"$work/stderr")
status=$?
[ "$status" -eq 1 ] || fail "status $status, expected 1"
[ "$(cat "$work/stderr")" = "albinate: trace.txt: no se pudo escribir la traza: File too large" ] ||
  fail "said: $(cat "$work/stderr")"
printf '\033[37m%s\033[0m\033[37m\r\n\033[37m\r\n' "$line" | cmp -s - "$dir/out.txt" ||
  fail "out.txt is not the converted log"

# A copy that fails part way, in one of the large blocks written behind the
# conversion (here past a file size limit), says why, as one written at the
# end would, and leaves nothing behind.
start copy_fails_part_way
write_big_log "$dir/big.log"
(cd "$dir" && trap '' XFSZ && prlimit --fsize=100000 "$program" -o out.txt big.log 2>"$work/stderr")
status=$?
[ "$status" -eq 1 ] || fail "status $status, expected 1"
[ "$(cat "$work/stderr")" = "albinate: big.log: No se pudo guardar el log convertido: File too large" ] ||
  fail "said: $(cat "$work/stderr")"
[ "$(ls -A "$dir")" = "$(printf 'big.log\nmonday.txt')" ] || fail "left behind: $(ls -A "$dir")"

start trace_in_dialogs
(cd "$dir" && printf '\n\n' | "$program" --trace=trace.txt monday.txt >/dev/null 2>"$work/stderr")
cmp -s "$dir/trace.txt" "$work/trace" || fail "trace.txt: $(od -c "$dir/trace.txt" | head)"
[ ! -s "$work/stderr" ] || fail "standard error got: $(cat "$work/stderr")"
cmp -s "$dir/monday (albinated).txt" "$work/converted" || fail "the copy is not the converted log"

end_cases "unattended modes: ${#CASES[@]} command lines and the pipe, producer and trace cases passed"
