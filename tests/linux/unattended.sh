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
long_name=$(printf 'n%.0s' $(seq $((245 - ${#work} - 24))))  # its proposal does not fit the path buffer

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
  "input_verbose||source|0|converted|- -> -: 17 bytes leídos, 3 líneas, 1 resets seguidos de blanco|monday.txt|-v -"
  "input_to_file_verbose||source|0||- -> out.txt: 17 bytes leídos, 3 líneas, 1 resets|monday.txt,out.txt*|-v -o out.txt -"
  "input_ctrl_z||ctrl_z|0||El log terminaba en un Ctrl-Z (byte 8); lo que seguía (2 bytes) no se ha copiado.|monday.txt,out.txt=ctrl_z|- -o out.txt"
  "double_dash_names_a_file|cp monday.txt ./-|ctrl_z|0|||-,monday.txt,out.txt*|-o out.txt -- -"
  "batch|||0|||monday (albinated).txt*,monday.txt|--batch monday.txt"
  "batch_several|cp monday.txt 'otro día.v2.log'||0|||monday (albinated).txt*,monday.txt,otro día (albinated).txt*,otro día.v2.log|-b monday.txt 'otro día.v2.log'"
  "batch_replaces|echo old >'monday (albinated).txt'||0|||monday (albinated).txt*,monday.txt|-b monday.txt"
  "batch_no_clobber|echo old >'monday (albinated).txt'||0||ya existe|monday (albinated).txt=old,monday.txt|-b -n monday.txt"
  "batch_to|mkdir subir||0|||monday.txt,subir,subir/monday (albinated).txt*|--batch --to subir monday.txt"
  "batch_to_joined|mkdir subir||0|||monday.txt,subir,subir/monday (albinated).txt*|-bnt subir/ monday.txt"
  "batch_named_dash|cp monday.txt ./-||0|||-,- (albinated).txt*,monday.txt|-b -- -"
  "batch_folder_with_a_dot|mkdir x.y && cp monday.txt x.y/a.log && cp $work/ctrl_z x.y/b.log||1||x.y/b.log: su copia «$work/cases/batch_folder_with_a_dot/x (albinated).txt» ya la ha escrito otro log de esta orden; no se reemplaza|monday (albinated).txt*,monday.txt,x (albinated).txt*,x.y,x.y/a.log,x.y/b.log|-b x.y/a.log x.y/b.log monday.txt"
  "batch_same_name_before_the_dot|cp $work/ctrl_z monday.log||1||monday.log: su copia «|monday (albinated).txt*,monday.log,monday.txt|-b monday.txt monday.log"
  "batch_to_same_file_names|mkdir uno dos subir && cp monday.txt uno/a.log && cp $work/ctrl_z dos/a.log||1||dos/a.log: su copia «subir/a (albinated).txt» ya la|dos,dos/a.log,monday.txt,subir,subir/a (albinated).txt*,uno,uno/a.log|-b --to subir uno/a.log dos/a.log"
  "batch_same_log_twice|||1||./monday.txt: su copia «|monday (albinated).txt*,monday.txt|-b monday.txt ./monday.txt"
  "batch_to_missing|||1||nowhere: $SAVE: No such file or directory|monday.txt|-b --to nowhere monday.txt"
  "batch_one_missing|||1||missing.txt: $OPEN: No such file or directory|monday (albinated).txt*,monday.txt|-b missing.txt monday.txt"
  "batch_proposal_too_long|cp monday.txt $long_name||1||$long_name: $SAVE: File name too long|monday.txt,$long_name|-b $long_name"
  "log_is_a_folder|mkdir folder.log||1||folder.log: $OPEN: Is a directory|folder.log,monday.txt|-o out.txt folder.log"
  "batch_log_is_a_folder|mkdir folder.log||1||folder.log: $OPEN: Is a directory|folder.log,monday.txt|-b folder.log"
  "output_missing_log|||1||missing.txt: $OPEN: No such file or directory|monday.txt|-o out.txt missing.txt"
  "output_into_missing_folder|||1||monday.txt: $SAVE: No such file or directory|monday.txt|-o nowhere/out.txt monday.txt"
  "trace_unwritable|||1||nowhere/trace.txt: no se pudo abrir la traza: No such file or directory|monday.txt|--trace=nowhere/trace.txt -o out.txt monday.txt"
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
  line="albinate: monday.txt -> $dir/monday (albinated).txt: 17 bytes leídos, 3 líneas, 1 resets seguidos de blanco"
  [ "$(cat "$work/stderr")" = "$line" ] ||
    fail "verbose line: $(cat "$work/stderr")"
done

# Standard output that is the log itself would eat it: refused.
start output_onto_the_log
(cd "$dir" && "$program" -o - monday.txt >>monday.txt 2>"$work/stderr")
[ $? -eq 1 ] || fail "status $?, expected 1"
grep -qxF "albinate: monday.txt: $SAVE" "$work/stderr" || fail "said: $(cat "$work/stderr")"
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

# A reader that goes away early: a failure with the system's reason.
start reader_gone
yes $'verde\e[0m texto de relleno para una línea' | head -c $((8 * 1024 * 1024)) >"$dir/big.log"
(cd "$dir" && "$program" -o - big.log 2>"$work/stderr" | head -c 10 >/dev/null; exit "${PIPESTATUS[0]}")
status=$?
[ "$status" -eq 1 ] || fail "status $status, expected 1"
grep -qxF "albinate: big.log: $SAVE: Broken pipe" "$work/stderr" || fail "said: $(cat "$work/stderr")"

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

start trace_in_dialogs
(cd "$dir" && printf '\n\n' | "$program" --trace=trace.txt monday.txt >/dev/null 2>"$work/stderr")
cmp -s "$dir/trace.txt" "$work/trace" || fail "trace.txt: $(od -c "$dir/trace.txt" | head)"
[ ! -s "$work/stderr" ] || fail "standard error got: $(cat "$work/stderr")"
cmp -s "$dir/monday (albinated).txt" "$work/converted" || fail "the copy is not the converted log"

end_cases "unattended modes: ${#CASES[@]} command lines and the pipe, producer and trace cases passed"
