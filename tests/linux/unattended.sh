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

printf "$source_bytes" >"$work/source"
printf "$converted_bytes" >"$work/converted"
printf "$trace_bytes" >"$work/trace"
printf 'a\033[0m\r\nb\032c\n' >"$work/ctrl_z"  # the log ends at the Ctrl-Z
printf '\033[37ma\033[0m\033[37m\r\n\033[37mb\r\n' >"$work/ctrl_z_converted"
long_name=$(printf 'n%.0s' $(seq $((245 - ${#work} - 24))))  # its copy's path passes 256 characters

OPEN="No se pudo abrir el log"
SAVE="No se pudo guardar el log convertido"
USAGE="prueba 'albinate --help'"

# Each case runs in a fresh folder holding monday.txt. Columns:
#   name | preparation, run there | standard input: a file of $work, or empty |
#   status | standard output: "converted" or empty | one line on standard
#   error containing this, or empty for none | the folder afterwards, comma
#   separated, in sorted order ("*" after a name: holds the converted log,
#   "=old": still "old", "=X": holds $work/X_converted) | arguments, as the
#   shell reads them
CASES=(
  "output|||0|||monday.txt,out.txt*|-o out.txt monday.txt"
  "output_long|||0|||monday.txt,out.txt*|--output=out.txt monday.txt"
  "output_long_apart|||0|||monday.txt,out.txt*|--output out.txt monday.txt"
  "output_joined|||0|||monday.txt,out.txt*|monday.txt -oout.txt"
  "output_replaces|echo old >out.txt||0|||monday.txt,out.txt*|-o out.txt monday.txt"
  "output_is_the_log|||0|||monday.txt*|-o monday.txt monday.txt"
  "output_to_stdout|||0|converted||monday.txt|-o - monday.txt"
  "input_to_stdout||source|0|converted||monday.txt|-"
  "input_to_file||source|0|||monday.txt,out.txt*|- -o out.txt"
  "input_verbose||source|0|converted|- -> -: 17 bytes leídos, 3 líneas, 1 reset seguido de blanco|monday.txt|-v -"
  "input_to_file_verbose||source|0||- -> out.txt: 17 bytes leídos, 3 líneas, 1 reset seguido|monday.txt,out.txt*|-v -o out.txt -"
  "input_ctrl_z||ctrl_z|0||El log terminaba en un Ctrl-Z (byte 8); lo que seguía (2 bytes) no se ha copiado.|monday.txt,out.txt=ctrl_z|- -o out.txt"
  "double_dash_names_a_file|cp monday.txt ./-|ctrl_z|0|||-,monday.txt,out.txt*|-o out.txt -- -"
  "batch|||0|||monday (albinated).txt*,monday.txt|--batch monday.txt"
  "batch_several|cp monday.txt 'otro día.v2.log'||0|||monday (albinated).txt*,monday.txt,otro día (albinated).txt*,otro día.v2.log|-b monday.txt 'otro día.v2.log'"
  "batch_replaces|echo old >'monday (albinated).txt'||0|||monday (albinated).txt*,monday.txt|-b monday.txt"
  "batch_no_clobber|echo old >'monday (albinated).txt'||0||ya existe|monday (albinated).txt=old,monday.txt|-b -n monday.txt"
  "batch_to|mkdir subir||0|||monday.txt,subir,subir/monday (albinated).txt*|--batch --to subir monday.txt"
  "batch_to_joined|mkdir subir||0|||monday.txt,subir,subir/monday (albinated).txt*|-bnt subir/ monday.txt"
  "batch_named_dash|cp monday.txt ./-||0|||-,- (albinated).txt*,monday.txt|-b -- -"
  "batch_folder_with_a_dot|mkdir x.y && cp monday.txt x.y/a.log && cp monday.txt x.y/b.log||0|||monday (albinated).txt*,monday.txt,x.y,x.y/a (albinated).txt*,x.y/a.log,x.y/b (albinated).txt*,x.y/b.log|-b x.y/a.log x.y/b.log monday.txt"
  "batch_hidden_folder|mkdir .oculta && cp monday.txt .oculta/build.log||0|||.oculta,.oculta/build (albinated).txt*,.oculta/build.log,monday.txt|-b .oculta/build.log"
  "batch_leading_dot|cp monday.txt .punto.log||0|||.punto (albinated).txt*,.punto.log,monday.txt|-b .punto.log"
  "batch_two_dots|cp monday.txt a.b.log||0|||a (albinated).txt*,a.b.log,monday.txt|-b a.b.log"
  "batch_no_clobber_after_a_clash|cp monday.txt a.log && cp $work/ctrl_z a.txt||1||a.txt: su copia «$work/cases/batch_no_clobber_after_a_clash/a (albinated).txt» ya la ha escrito otro log de esta orden; no se reemplaza|a (albinated).txt*,a.log,a.txt,monday.txt|-b -n a.log a.txt"
  "batch_fifo|mkfifo pipe.log && { timeout 20 sh -c 'cat monday.txt >pipe.log' >/dev/null 2>&1 & }||0|||monday.txt,pipe (albinated).txt*,pipe.log|-b pipe.log"
  "batch_same_name_before_the_dot|cp $work/ctrl_z monday.log||1||monday.log: su copia «|monday (albinated).txt*,monday.log,monday.txt|-b monday.txt monday.log"
  "batch_to_same_file_names|mkdir uno dos subir && cp monday.txt uno/a.log && cp $work/ctrl_z dos/a.log||1||dos/a.log: su copia «subir/a (albinated).txt» ya la|dos,dos/a.log,monday.txt,subir,subir/a (albinated).txt*,uno,uno/a.log|-b --to subir uno/a.log dos/a.log"
  "batch_same_log_twice|||1||./monday.txt: su copia «|monday (albinated).txt*,monday.txt|-b monday.txt ./monday.txt"
  "batch_to_missing_folders|||0|||monday.txt,up,up/load,up/load/monday (albinated).txt*|-b --to up/load monday.txt"
  "batch_to_a_file|echo old >upload||1||albinate: upload: no se pudo crear la carpeta: Not a directory|monday.txt,upload=old|-b --to upload monday.txt"
  "batch_to_under_a_file|echo old >upload||1||albinate: upload/sub: no se pudo crear la carpeta: Not a directory|monday.txt,upload=old|-b --to upload/sub monday.txt"
  "batch_one_missing|||1||missing.txt: $OPEN: No such file or directory|monday (albinated).txt*,monday.txt|-b missing.txt monday.txt"
  "batch_proposal_past_the_dialogs_buffer|cp monday.txt $long_name||0|||monday.txt,$long_name,$long_name (albinated).txt*|-b $long_name"
  "output_dangling_link|ln -s target.txt out.txt||0|||monday.txt,out.txt,target.txt*|-o out.txt monday.txt"
  "output_dangling_link_into_a_folder|mkdir sub && ln -s sub/target.txt out.txt||0|||monday.txt,out.txt,sub,sub/target.txt*|-o out.txt monday.txt"
  "output_dangling_link_into_a_missing_folder|ln -s nowhere/target.txt out.txt||1||monday.txt: $SAVE: No such file or directory|monday.txt,out.txt|-o out.txt monday.txt"
  "log_is_a_folder|mkdir folder.log||1||folder.log: $OPEN: Is a directory|folder.log,monday.txt|-o out.txt folder.log"
  "batch_log_is_a_folder|mkdir folder.log||1||folder.log: $OPEN: Is a directory|folder.log,monday.txt|-b folder.log"
  "output_missing_log|||1||missing.txt: $OPEN: No such file or directory|monday.txt|-o out.txt missing.txt"
  "output_into_missing_folder|||1||monday.txt: $SAVE: No such file or directory|monday.txt|-o nowhere/out.txt monday.txt"
  "trace_unwritable|||1||nowhere/trace.txt: no se pudo abrir la traza: No such file or directory|monday.txt|--trace=nowhere/trace.txt -o out.txt monday.txt"
  "log_is_a_fifo|mkfifo pipe.log && { timeout 20 sh -c 'cat monday.txt >pipe.log' >/dev/null 2>&1 & }||0|||monday.txt,out.txt*,pipe.log|-o out.txt pipe.log"
  "trace_is_the_log|||2||la traza no puede ir a 'monday.txt', que es el LOG 'monday.txt'; $USAGE|monday.txt|--trace=monday.txt -o out.txt monday.txt"
  "trace_is_the_log_by_a_link|ln -s monday.txt link.txt||2||que es el LOG './monday.txt'|link.txt,monday.txt|--trace=link.txt -o out.txt ./monday.txt"
  "trace_is_the_log_in_batch|cp monday.txt b.log||2||que es el LOG 'b.log'|b.log,monday.txt|-b --trace=./b.log monday.txt b.log"
  "trace_is_the_log_with_dialogs|||2||que es el LOG 'monday.txt'|monday.txt|--trace=monday.txt monday.txt"
  "trace_is_the_destination|||2||la traza no puede ir a './out.txt', que es el destino de la copia|monday.txt|--trace=./out.txt -o out.txt monday.txt"
  "trace_is_the_old_destination|echo old >out.txt||2||que es el destino de la copia|monday.txt,out.txt=old|--trace=out.txt -o ./out.txt monday.txt"
  "trace_is_a_batch_copy|echo old >'monday (albinated).txt'||2||que es el destino de la copia|monday (albinated).txt=old,monday.txt|--trace='monday (albinated).txt' -b monday.txt"
  "trace_is_a_copy_in_the_folder|mkdir subir||2||que es el destino de la copia|monday.txt,subir|--trace='subir/monday (albinated).txt' -b --to subir monday.txt"
  "trace_bare_then_the_log||source|2||'-' (la entrada estándar) no puede ir con otros LOG|monday.txt|- --trace monday.txt"
  "unknown_option|||2||'--nope'; $USAGE|monday.txt|--nope -o out.txt monday.txt"
  "output_two_logs|cp monday.txt tuesday.txt||2||'--output' admite un solo LOG|monday.txt,tuesday.txt|-o out.txt monday.txt tuesday.txt"
  "output_no_log|||2||'--output' necesita un LOG|monday.txt|-o out.txt"
  "output_no_value|||2||'--output' necesita un argumento|monday.txt|monday.txt -o"
  "output_empty_value|||2||no puede estar vac|monday.txt|-o '' monday.txt"
  "output_twice|||2||más de una vez|monday.txt|-o a.txt -o b.txt monday.txt"
  "batch_and_output|||2||no pueden ir juntas|monday.txt|-b -o out.txt monday.txt"
  "batch_no_log|||2||al menos un LOG|monday.txt|--batch"
  "batch_input||source|2||no admite '-'|monday.txt|-b -"
  "input_and_a_log||source|2||no puede ir con otros LOG|monday.txt|- monday.txt"
  "no_clobber_alone|||2||solo valen con '--batch'|monday.txt|-n -o out.txt monday.txt"
  "to_alone|mkdir subir||2||solo valen con '--batch'|monday.txt,subir|--to subir monday.txt"
  "verbose_with_dialogs|||2||'--verbose' solo vale|monday.txt|-v monday.txt"
  "switch_with_value|||2||no admite argumento|monday.txt|--batch=yes monday.txt"
)

listing() { (cd "$dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' '|'); }

check_files() {
  local wanted=$1 plain="" entry
  local -a entries
  IFS=',' read -ra entries <<<"$wanted"
  for entry in "${entries[@]}"; do
    case $entry in
      *\*) plain+="${entry%\*}|"
           cmp -s "$dir/${entry%\*}" "$work/converted" || fail "${entry%\*} is not the converted log" ;;
      *=old) plain+="${entry%=old}|"
             [ "$(cat "$dir/${entry%=old}")" = old ] || fail "${entry%=old} changed" ;;
      *=*) plain+="${entry%%=*}|"
           cmp -s "$dir/${entry%%=*}" "$work/${entry#*=}_converted" || fail "${entry%%=*} is not ${entry#*=} converted" ;;
      *) plain+="$entry|" ;;
    esac
  done
  [ "$(listing)" = "$plain" ] || fail "folder holds '$(listing)', expected '$plain'"
  [ "$wanted" = "${wanted/monday.txt\*/}" ] && ! cmp -s "$dir/monday.txt" "$work/source" &&
    fail "the log changed"
}

for row in "${CASES[@]}"; do
  IFS='|' read -r name prepare input status stdout stderr files arguments <<<"$row"
  current=$name
  dir="$work/cases/$name"
  mkdir -p "$dir"
  cp "$work/source" "$dir/monday.txt"
  (cd "$dir" && eval "$prepare")
  eval "args=($arguments)"
  stdin=/dev/null
  [ -z "$input" ] || stdin="$work/$input"
  (cd "$dir" && timeout 20 "$program" "${args[@]}" <"$stdin" >"$work/stdout" 2>"$work/stderr")
  got=$?
  [ "$got" -eq "$status" ] || fail "status $got, expected $status"
  if [ "$stdout" = converted ]; then
    cmp -s "$work/stdout" "$work/converted" || fail "standard output is not the converted log"
  else
    [ ! -s "$work/stdout" ] || fail "wrote on standard output: $(head -c 200 "$work/stdout")"
  fi
  if [ -n "$stderr" ]; then
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "not one line on standard error: $(cat "$work/stderr")"
    grep -qF -- "$stderr" "$work/stderr" || fail "standard error lacks '$stderr': $(cat "$work/stderr")"
    grep -q '^albinate: ' "$work/stderr" || fail "the line does not start with the program's name"
  else
    [ ! -s "$work/stderr" ] || fail "wrote on standard error: $(cat "$work/stderr")"
  fi
  check_files "$files"
done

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
  line="albinate: monday.txt -> $dir/monday (albinated).txt: 17 bytes leídos, 3 líneas, 1 reset seguido de blanco"
  [ "$(cat "$work/stderr")" = "$line" ] ||
    fail "verbose line: $(cat "$work/stderr")"
done
# One of a kind is said in the singular. Rows: log bytes | counts said.
start verbose_singular
for row in 'x|1 byte leído, 1 línea, 0 resets seguidos de blanco' \
           '\033[0m\n\033[0m|9 bytes leídos, 2 líneas, 2 resets seguidos de blanco'; do
  printf "${row%%|*}" >"$dir/one.log"
  (cd "$dir" && "$program" -v -o - one.log 2>"$work/stderr" >/dev/null)
  [ "$(cat "$work/stderr")" = "albinate: one.log -> -: ${row#*|}" ] ||
    fail "verbose line: $(cat "$work/stderr")"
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
cat_said=$(cd "$dir" && to_closed_pipe cat monday.txt)
for arguments in "-o - monday.txt" "--help" "--version"; do
  current="reader_gone $arguments"
  read -ra args <<<"$arguments"
  said=$(cd "$dir" && to_closed_pipe "$program" "${args[@]}")
  [ "$said" = "$cat_said" ] || fail "said '$said', cat '$cat_said'"
done
current=reader_gone_at_input
said=$(cd "$dir" && to_closed_pipe sh -c 'exec "$0" - <monday.txt' "$program")
[ "$said" = "$cat_said" ] || fail "said '$said', cat '$cat_said'"

# A closed standard output is a failure, with the system's reason.
CLOSED=(
  "-|albinate: -: $SAVE: Bad file descriptor"
  "--help|albinate: no se pudo escribir: Bad file descriptor"
)
for row in "${CLOSED[@]}"; do
  start "closed_stdout ${row%%|*}"
  (cd "$dir" && "$program" "${row%%|*}" <monday.txt >&- 2>"$work/stderr")
  status=$?
  [ "$status" -eq 1 ] || fail "status $status, expected 1"
  [ "$(cat "$work/stderr")" = "${row#*|}" ] || fail "said: $(cat "$work/stderr")"
done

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

start trace_in_dialogs
(cd "$dir" && printf '\n\n' | "$program" --trace=trace.txt monday.txt >/dev/null 2>"$work/stderr")
cmp -s "$dir/trace.txt" "$work/trace" || fail "trace.txt: $(od -c "$dir/trace.txt" | head)"
[ ! -s "$work/stderr" ] || fail "standard error got: $(cat "$work/stderr")"
cmp -s "$dir/monday (albinated).txt" "$work/converted" || fail "the copy is not the converted log"

end_cases "unattended modes: ${#CASES[@]} command lines and the pipe, producer and trace cases passed"
