#!/usr/bin/env bash
# Drives the built Linux program through its terminal dialogs, answering
# through a pipe, and checks status, files, messages and trace.
# Usage: end_to_end.sh PATH/TO/albinate
set -u
export ALBINATE_DIALOGS=terminal  # the questions in the terminal, even with a desktop at hand
program=$(realpath "$1")
repo=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d /tmp/albinate-e2e-XXXXXX)  # a folder name without a dot
trap 'rm -rf "$work"' EXIT
export LC_ALL=C  # the system's reasons for a failure in English, whatever the user's language

source "$(dirname "$0")/../support/cases.sh"

# The fixture's conversion and trace, to compare with.
printf "$converted_bytes" >"$work/expected"
printf "$trace_bytes" >"$work/expected-trace"

# Starts a case in a fresh folder $dir holding monday.txt.
start() {
  current=$1
  dir="$work/$1"
  mkdir -p "$dir"
  printf "$source_bytes" >"$dir/monday.txt"
  printf 'old\n' >"$work/old"
}

# run ANSWERS [FOLDER]: runs the program in FOLDER (default $dir) with the
# answers on standard input; sets $status, $out (stdout) and $dir/trace.
# $launcher, when set, is a command that runs the program, such as prlimit.
launcher=()
run() {
  out=$(cd "${2:-$dir}" && printf "$1" | "${launcher[@]}" timeout 20 "$program" 2>"$dir/trace")
  status=$?
}

expect_said() { grep -qF -- "$1" <<<"$out" || fail "never said: $1"; }
expect_line() { grep -qxF -- "$1" <<<"$out" || fail "never said on a line of its own: $1"; }
expect_not_said() { ! grep -qF -- "$1" <<<"$out" || fail "said: $1"; }
expect_converted() { cmp -s "$1" "$work/expected" || fail "$1 is not the converted log"; }
expect_same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
expect_absent() { [ ! -e "$1" ] || fail "$1 exists"; }
expect_files() {
  local listing
  listing=$(cd "$dir" && ls -A | grep -v '^trace$' | tr '\n' '|')
  [ "$listing" = "$1" ] || fail "folder holds '$listing', expected '$1'"
}

DONE="Ale, ya puedes ir a subir el log"
FAILED="No se pudo guardar el log convertido"

start accept_proposal
run "$dir/monday.txt\n\n\n"
expect_status 0
expect_said "Selecciona el log a convertir"
expect_said "Introduce el nombre del archivo de destino"
expect_said "$dir/monday (albinated).txt"
expect_said "[Dude] $DONE"
expect_line "$dir/monday (albinated).txt"
expect_converted "$dir/monday (albinated).txt"
expect_same "$dir/trace" "$work/expected-trace"
expect_files "monday (albinated).txt|monday.txt|"

# Relative answers count from the current folder at both questions, as a
# shell counts them, and no extension is added. The closing message says
# where the copy went, on a line of its own.
start relative_names
run "relative_names/monday.txt\nconverted\n\n" "$work"
expect_status 0
expect_converted "$work/converted"
expect_line "$work/converted"
expect_files "monday.txt|"
rm -f "$work/converted"

# "link/../x.log" goes through the link, as opening the name does: the log
# beside the link's target, at the open question as on the command line.
# Read as text, the name would mean the other x.log, beside the link.
for way in answered named; do
  start "link_then_dot_dot_$way"
  mkdir -p "$dir/real/inner"
  ln -s real/inner "$dir/link"
  mv "$dir/monday.txt" "$dir/real/x.log"
  printf 'old\n' >"$dir/x.log"
  if [ "$way" = answered ]; then
    run "link/../x.log\n\n\n"
  else
    out=$(cd "$dir" && printf '\n\n' | timeout 20 "$program" link/../x.log 2>"$dir/trace")
    status=$?
  fi
  expect_status 0
  expect_converted "$dir/real/x (albinated).txt"
  expect_absent "$dir/x (albinated).txt"
done

start open_asks_again
mkdir "$dir/folder"
run "missing.txt\nfolder\n\nmonday.txt\n\n\n"
expect_status 0
expect_said "No existe ese archivo."
expect_said "Eso no es un archivo."
expect_converted "$dir/monday (albinated).txt"

# Only a file is a log. A device or a FIFO answered to the open question is
# refused, and one named on the command line cannot be opened; either way
# nothing is read from it or written. A file size limit keeps a regression
# that reads /dev/zero from filling the disk, and the time limit one that
# waits on the FIFO for a writer. Rows: case|the log.
NOT_FILES=(
  "dev_null|/dev/null"
  "dev_zero|/dev/zero"
  "fifo|fifo"
)
trap '' XFSZ  # inherited: a write past the limit fails instead of ending the program
for row in "${NOT_FILES[@]}"; do
  IFS='|' read -r name log <<<"$row"
  start "not_a_file_answered_$name"
  mkfifo "$dir/fifo"
  launcher=(prlimit --fsize=65536)
  # Every later answer is a full path in the case's folder: a regression that
  # took /dev/zero must not write its copy beside it.
  run "$log\n$dir/monday.txt\n$dir/out.txt\n\n"
  launcher=()
  expect_status 0
  expect_said "Eso no es un archivo."
  expect_said "Propuesta: $dir/monday (albinated).txt"
  expect_converted "$dir/out.txt"
  expect_files "fifo|monday.txt|out.txt|"

  start "not_a_file_named_$name"
  mkfifo "$dir/fifo"
  out=$(cd "$dir" && printf '%s\n\n\n' "$dir/out.txt" | prlimit --fsize=65536 timeout 20 "$program" "$log" 2>"$dir/trace")
  status=$?
  expect_status 1
  expect_said "[Dude] No se pudo abrir el log"
  expect_said "no es un archivo normal"
  expect_not_said "Propuesta:"
  expect_files "fifo|monday.txt|"
done
trap - XFSZ

# The overwrite question names the file; a clear yes replaces it, a clear no
# goes back to the name question, anything else asks again. Each row: case,
# answers after "monday.txt" and an empty answer (the proposal, which
# exists), and what becomes of it: replaced, or other (other.txt written).
while IFS='|' read -r name answers outcome; do
  start "overwrite_$name"
  cp "$work/old" "$dir/monday (albinated).txt"
  run "monday.txt\n\n$answers"
  expect_status 0
  expect_said "Ya existe «$dir/monday (albinated).txt». ¿Reemplazarlo? (s/n)"
  expect_said "[Dude] $DONE"
  case $outcome in
    replaced)
      expect_converted "$dir/monday (albinated).txt"
      expect_files "monday (albinated).txt|monday.txt|" ;;
    other)
      expect_same "$dir/monday (albinated).txt" "$work/old"
      expect_converted "$dir/other.txt"
      expect_files "monday (albinated).txt|monday.txt|other.txt|" ;;
  esac
  case $name in ask_again_*) expect_said "Responde s (sí) o n (no)." ;; esac
done <<'CASES'
s|s\n\n|replaced
si|Si\n\n|replaced
si_accented|SÍ\n\n|replaced
y|y\n\n|replaced
yes|YES\n\n|replaced
n|n\nother.txt\n\n|other
no|No\nother.txt\n\n|other
ask_again_empty|\ns\n\n|replaced
ask_again_unclear|quizá\nsí\n\n|replaced
ask_again_then_no|ok\n\nn\nother.txt\n\n|other
CASES

# Cancel (the end of the input after an answer) at each later question:
# status 0, nothing written.
for question in save overwrite overwrite_after_empty; do
  start "cancel_at_$question"
  cp "$work/old" "$dir/monday (albinated).txt"
  case $question in
    save) answers="monday.txt\n" ;;
    overwrite) answers="monday.txt\n\n" ;;
    overwrite_after_empty) answers="monday.txt\n\n\n" ;;
  esac
  run "$answers"
  expect_status 0
  expect_not_said "[Dude]"
  expect_same "$dir/monday (albinated).txt" "$work/old"
  expect_files "monday (albinated).txt|monday.txt|"
  [ -s "$dir/trace" ] && fail "traced without converting"
done

# An input that is no terminal and ends before the first answer: nobody is
# there to ask (a cron line, a CI step without -o or --batch). Not a cancel:
# standard error says so and names the options for scripts, the status is
# 1, and nothing is written. A closed standard input is such an input too.
# Rows: case|the logs named|standard input (empty: nothing piped).
NOBODY="no hay nadie a quien preguntar"
while IFS='|' read -r name logs input; do
  start "nobody_to_ask_$name"
  out=$(cd "$dir" && eval "timeout 20 \"\$program\" $logs $input" 2>"$dir/trace")
  status=$?
  expect_status 1
  grep -qF "$NOBODY" "$dir/trace" || fail "standard error did not say why: $(cat "$dir/trace")"
  grep -qF -- "-o o --batch" "$dir/trace" || fail "standard error named no option for scripts"
  expect_files "monday.txt|"
done <<'CASES'
open_question_empty_pipe||< <(:)
open_question_null_device||</dev/null
named_log_null_device|monday.txt|</dev/null
named_log_closed_input|monday.txt|<&-
two_named_logs|monday.txt monday.txt|</dev/null
CASES

# A cron line: its own session with no terminal at all, every stream away.
start nobody_to_ask_cron_line
(cd "$dir" && timeout 20 setsid -w "$program" monday.txt </dev/null >/dev/null 2>"$dir/trace")
status=$?
expect_status 1
grep -qF "$NOBODY" "$dir/trace" || fail "standard error did not say why"
expect_files "monday.txt|"

# A log that cannot be opened is said in its message box; the end of the
# input there only closes the box, and the status is that of the failure.
# Before any answer, nobody may be reading the box: standard error says it
# too, with the reason.
start nobody_to_close_a_failure
out=$(cd "$dir" && timeout 20 "$program" missing.txt </dev/null 2>"$dir/trace")
status=$?
expect_status 1
expect_said "[Dude] No se pudo abrir el log"
grep -qF "$NOBODY" "$dir/trace" && fail "took the closing of a message for a question"
grep -qxF "albinate: No se pudo abrir el log: No such file or directory" "$dir/trace" ||
  fail "standard error did not tell the failure: $(cat "$dir/trace")"

start same_file_as_source
printf "$source_bytes" >"$dir/expected-source"
run "monday.txt\nmonday.txt\ns\n\n"
expect_status 0
expect_said "«$dir/monday.txt» es el log que se está convirtiendo."
expect_said "[Dude] $DONE"
expect_converted "$dir/monday.txt"
expect_files "expected-source|monday.txt|"

# The overwrite question says when the answer is the log being converted
# itself, whatever name leads to it; another file is just a file that
# exists. A "no" leaves every file as it was. Rows:
# case|the answer|the name the question shows|what the question says.
THE_LOG="es el log que se está convirtiendo. ¿Reemplazarlo por su copia? (s/n)"
while IFS='|' read -r name answer shown says; do
  start "overwrite_question_for_$name"
  ln -s monday.txt "$dir/symlink.txt"
  ln "$dir/monday.txt" "$dir/hardlink.txt"
  cp "$work/old" "$dir/other.txt"
  run "monday.txt\n$answer\nn\n"
  expect_status 0
  if [ "$says" = the_log ]; then
    expect_said "«$dir/$shown» $THE_LOG"
  else
    expect_said "Ya existe «$dir/$shown». ¿Reemplazarlo? (s/n)"
    expect_not_said "$THE_LOG"
  fi
  printf "$source_bytes" | cmp -s - "$dir/monday.txt" || fail "the log changed"
  expect_same "$dir/other.txt" "$work/old"
  expect_files "hardlink.txt|monday.txt|other.txt|symlink.txt|"
done <<'CASES'
same_name|monday.txt|monday.txt|the_log
dot_slash|./monday.txt|monday.txt|the_log
symbolic_link|symlink.txt|symlink.txt|the_log
hard_link|hardlink.txt|hardlink.txt|the_log
other_file|other.txt|other.txt|another
CASES

start hard_link_to_source
ln "$dir/monday.txt" "$dir/linked.txt"
run "monday.txt\nlinked.txt\ns\n\n"
expect_status 0
expect_converted "$dir/linked.txt"
printf "$source_bytes" | cmp -s - "$dir/monday.txt" || fail "the source changed"

# A file that may grow no further than 1 KiB: the copy fails half-way, the
# box says why, and the old destination stays as it was.
start file_too_large
cp "$work/old" "$dir/out.txt"
head -c 4000 /dev/zero | tr '\0' x >"$dir/monday.txt"
trap '' XFSZ  # inherited: the write fails instead of ending the program
launcher=(prlimit --fsize=1024)
run "monday.txt\nout.txt\ns\n\n"
launcher=()
trap - XFSZ
expect_status 1
expect_said "[Dude] $FAILED"
expect_said "File too large"
expect_same "$dir/out.txt" "$work/old"
expect_files "monday.txt|out.txt|"

# The same with a trace larger than a pipe's buffer going to a reader that
# leaves: the trace's own failure must not take the place of the reason.
start file_too_large_trace_gone
cp "$work/old" "$dir/out.txt"
yes $'uno\033[0mdos' | head -n 50000 >"$dir/monday.txt"
trap '' XFSZ
out=$(cd "$dir" && printf 'monday.txt\nout.txt\ns\n\n' |
      prlimit --fsize=1024 timeout 20 "$program" 2> >(head -c 1 >/dev/null))
status=$?
trap - XFSZ
expect_status 1
expect_said "File too large"
expect_not_said "Broken pipe"
expect_same "$dir/out.txt" "$work/old"

# A pipe whose reader goes away: the copy fails and the box says why.
start reader_gone
mkfifo "$dir/pipe"
timeout 20 head -c 1 "$dir/pipe" >/dev/null &
yes $'uno\033[0mdos' | head -n 100000 >"$dir/monday.txt"
run "monday.txt\npipe\ns\n\n"
expect_status 1
expect_said "[Dude] $FAILED"
expect_said "Broken pipe"
wait

start missing_folder
run "monday.txt\nnowhere/out.txt\n\n"
expect_status 1
expect_said "[Dude] $FAILED"
expect_said "No such file or directory"
expect_absent "$dir/nowhere"
expect_files "monday.txt|"

# A Ctrl-Z ends the log. With bytes behind it, the closing message says
# where it stood and how many were left out; at the very end, or with none,
# it says nothing more. Rows: case|log|the copy|the notice, or nothing.
CTRL_Z_NOTICE="El log terminaba en un Ctrl-Z"
while IFS='|' read -r name log copy notice; do
  start "ctrl_z_$name"
  printf "$log" >"$dir/monday.txt"
  run "monday.txt\n\n\n"
  expect_status 0
  expect_said "[Dude] $DONE"
  printf "$copy" | cmp -s - "$dir/monday (albinated).txt" || fail "the copy differs"
  if [ -n "$notice" ]; then
    expect_said "$notice"
  else
    expect_not_said "$CTRL_Z_NOTICE"
  fi
done <<'CASES'
in_the_middle|uno\ndos\032ruido\032\377\n|\033[37muno\r\n\033[37mdos\r\n|El log terminaba en un Ctrl-Z (byte 7); lo que seguía (8 bytes) no se ha copiado.
at_the_end|uno\n\032|\033[37muno\r\n\033[37m\r\n|
none|uno\n|\033[37muno\r\n\033[37m\r\n|
CASES

# A path whose part before the first dot is longer than 239 characters: the
# save dialog has no proposal to offer and asks until it gets a name.
start long_name
long=$(printf 'n%.0s' $(seq $((244 - ${#dir} - 1))))
mv "$dir/monday.txt" "$dir/$long.txt"
run "$long.txt\n\nshort.txt\n\n"
expect_status 0
expect_not_said "Propuesta:"
expect_converted "$dir/short.txt"

# The dialogs' buffer holds 255 characters and a NUL. A full path of 255
# characters is taken at either question; one of 256 is refused as too long,
# ends the run with nothing written, and is never copied into the buffer
# (the debug build's sanitizers see any write past it). Rows: case|the
# question|the full path's length.
TOO_LONG="La ruta es demasiado larga."
while IFS='|' read -r name question length; do
  start "path_${name}_at_$question"
  long="$dir/$(printf 'n%.0s' $(seq $((length - ${#dir} - 1 - 4)))).txt"
  [ ${#long} -eq "$length" ] || fail "made a path of ${#long} characters"
  if [ "$question" = open ]; then
    cp "$dir/monday.txt" "$long"
    run "$long\n$dir/short.txt\n\n"
    written="$dir/short.txt"
  else
    run "monday.txt\n$long\n\n"
    written=$long
  fi
  expect_status 0
  if [ "$length" -le 255 ]; then
    expect_not_said "$TOO_LONG"
    expect_said "[Dude] $DONE"
    expect_converted "$written"
  else
    expect_said "$TOO_LONG"
    expect_not_said "[Dude]"
    expect_absent "$written"
  fi
done <<'CASES'
fits|open|255
too_long|open|256
fits|save|255
too_long|save|256
CASES

# The sample log that README suggests trying, converted as a newcomer would.
start sample
run "$repo/samples/build.log\n$dir/build.txt\n\n"
expect_status 0
expect_same "$dir/build.txt" "$repo/tests/fixtures/build.converted"

start open_path_too_long
run "$dir/$(printf 'x%.0s' $(seq 260)).txt\n"
expect_status 0
expect_not_said "Introduce el nombre del archivo de destino"

# ---------------------------------------------------------------- logs named on the command line

# run_named ANSWERS FOLDER ARG...: as run, with arguments for the program,
# started through $as_user when set.
as_user=()
run_named() {
  local answers=$1 folder=$2
  shift 2
  out=$(cd "$folder" && printf "$answers" | timeout 20 "${as_user[@]}" "$program" "$@" 2>"$dir/trace")
  status=$?
}
expect_count() {
  local count
  count=$(grep -cF -- "$1" <<<"$out")
  [ "$count" -eq "$2" ] || fail "said $count times: $1 (expected $2)"
}

UNOPENED="No se pudo abrir el log"
OPEN_TITLE="Selecciona el log a convertir"

# Named logs skip the open question and go straight to the proposal, however
# they are named. Rows: case|folder to run in, under the case's|name|the
# converted copy, under the case's folder.
NAMED=(
  "named_bare|.|monday.txt|monday (albinated).txt"
  "named_with_spaces|sub dir|../my logs/./build log.txt|my logs/build log (albinated).txt"
  "named_absolute|.|@/monday.txt|monday (albinated).txt"
)
for row in "${NAMED[@]}"; do
  IFS='|' read -r name folder named copy <<<"$row"
  start "$name"
  mkdir -p "$dir/sub dir" "$dir/my logs"
  cp "$dir/monday.txt" "$dir/my logs/build log.txt"
  run_named "\n\n" "$dir/$folder" "${named/#@/$dir}"
  expect_status 0
  expect_not_said "$OPEN_TITLE"
  expect_said "Propuesta: $dir/$copy"
  expect_said "[Dude] $DONE"
  expect_converted "$dir/$copy"
  expect_same "$dir/trace" "$work/expected-trace"
done

# Several logs in order, each with its own questions and message. One that
# is missing says so and the next one follows; the end of the input cancels
# the last one. Status 1 for the missing one.
start named_several
cp "$dir/monday.txt" "$dir/tuesday.txt"
cp "$dir/monday.txt" "$dir/wednesday.txt"
run_named "\n\n\n\n\n" "$dir" monday.txt missing.txt tuesday.txt wednesday.txt
expect_status 1
expect_not_said "$OPEN_TITLE"
expect_count "[Dude] $DONE" 2
expect_count "[Dude] missing.txt: $UNOPENED" 1
expect_said "No such file or directory"
order=$(grep -oE "Propuesta: .*|\[Dude\] .*" <<<"$out" | sed "s|$dir/||" | tr '\n' '|')
[ "$order" = "Propuesta: monday (albinated).txt|[Dude] $DONE|[Dude] missing.txt: $UNOPENED|Propuesta: tuesday (albinated).txt|[Dude] $DONE|Propuesta: wednesday (albinated).txt|" ] ||
  fail "in another order: $order"
expect_files "monday (albinated).txt|monday.txt|tuesday (albinated).txt|tuesday.txt|wednesday.txt|"

# "--" ends the options: a log whose name starts with a dash.
start named_after_double_dash
mv "$dir/monday.txt" "$dir/-monday.txt"
run_named "\n\n" "$dir" -- -monday.txt
expect_status 0
expect_converted "$dir/-monday (albinated).txt"

# --all-resets, before or after the logs: white behind ESC[m and ESC[39m
# too, and the trace shows each insertion. Without it, they stay as they
# are. A log named --all-resets after "--" is a log.
all_source='a\033[mb\033[39mc\033[0md\n'
all_converted='\033[37ma\033[m\033[37mb\033[39m\033[37mc\033[0m\033[37md\r\n\033[37m\r\n'
default_converted='\033[37ma\033[mb\033[39mc\033[0m\033[37md\r\n\033[37m\r\n'
printf "$all_converted" >"$work/expected-all"
printf "$default_converted" >"$work/expected-default"
while IFS='|' read -r name arguments log expected inserts; do
  start "all_resets_$name"
  printf "$all_source" >"$dir/$log"
  read -ra arguments <<<"$arguments"
  run_named "\n\n" "$dir" "${arguments[@]}"
  expect_status 0
  expect_said "[Dude] $DONE"
  expect_same "$dir/${log%%.*} (albinated).txt" "$work/expected-$expected"
  [ "$(grep -c '^$' "$dir/trace")" -eq "$inserts" ] || fail "not $inserts insertions traced"
done <<'CASES'
before|--all-resets mixed.log|mixed.log|all|3
after|mixed.log --all-resets|mixed.log|all|3
without|mixed.log|mixed.log|default|1
log_of_that_name|-- --all-resets|--all-resets|default|1
CASES

# --collapse with the dialogs, before or after the log: the line redrawn in
# place keeps what the terminal last showed; the trace is the same as
# without the option, and so is the closing message.
printf '\033[37mXbc\033[0m\033[37m\r\n\033[37m\r\n' >"$work/expected-collapsed"
printf '\033[37mabc\rX\033[0m\033[37m\r\n\033[37m\r\n' >"$work/expected-redrawn"
while IFS='|' read -r name arguments expected; do
  start "collapse_$name"
  printf 'abc\rX\033[0m\n' >"$dir/redraw.log"
  read -ra arguments <<<"$arguments"
  run_named "\n\n" "$dir" "${arguments[@]}"
  expect_status 0
  expect_said "[Dude] $DONE"
  expect_same "$dir/redraw (albinated).txt" "$work/expected-$expected"
  [ "$(grep -c '^$' "$dir/trace")" -eq 1 ] || fail "not 1 insertion traced"
done <<'CASES'
before|--collapse redraw.log|collapsed
after|redraw.log --collapse|collapsed
with_all_resets|--all-resets redraw.log --collapse|collapsed
without|redraw.log|redrawn
CASES

# The options, wherever they stand. Each answers on its own, before any
# question; --help and --version win over whatever follows them, as in GNU
# tools: status, a text on standard output or one line on standard error,
# and no log converted. Rows: case|status|stdout|stderr|arguments.
version=$(sed -n 's/^project(albinate VERSION \([0-9.]*\) .*/\1/p' "$repo/CMakeLists.txt")
OPTIONS=(
  "help|0|Uso: albinate [OPCIÓN]... [LOG]...||--help"
  "help_after_a_log|0|Uso: albinate||monday.txt --help"
  "version|0|albinate $version||--version"
  "unknown_long|2||'--loud'; prueba 'albinate --help'|--loud"
  "unknown_short|2||'-z'; prueba 'albinate --help'|-z"
  "unknown_after_a_log|2||'--nope'|monday.txt --nope"
  "unknown_before_help|2||'--nope'|--nope --help"
  "help_before_an_unknown|0|Uso: albinate [OPCIÓN]... [LOG]...||--help --no-such-option"
  "version_before_a_missing_value|0|albinate $version||--version -o"
)
for row in "${OPTIONS[@]}"; do
  IFS='|' read -r name wanted stdout stderr arguments <<<"$row"
  start "option_$name"
  read -ra arguments <<<"$arguments"
  run_named "\n\n" "$dir" "${arguments[@]}"
  expect_status "$wanted"
  expect_not_said "$OPEN_TITLE"
  expect_not_said "[Dude]"
  if [ -n "$stdout" ]; then
    expect_said "$stdout"
  else
    [ -z "$out" ] || fail "wrote on standard output: $out"
  fi
  if [ -n "$stderr" ]; then
    [ "$(wc -l <"$dir/trace")" -eq 1 ] || fail "not one line on standard error: $(cat "$dir/trace")"
    grep -qF -- "$stderr" "$dir/trace" || fail "standard error lacks: $stderr"
  else
    [ -s "$dir/trace" ] && fail "wrote on standard error: $(cat "$dir/trace")"
  fi
  expect_files "monday.txt|"
done
[ "$(wc -l <"$work/option_version/trace")" -eq 0 ] || fail "--version wrote on standard error"

# The help answers every question a user of a shell would have.
for topic in "--version" "--all-resets" "--collapse" "--" "2>" "Estado de salida" "  1  " "  2  "; do
  grep -qF -- "$topic" <<<"$(cd "$work" && "$program" --help)" || fail "the help lacks: $topic"
done

# A log its user may not read, named or picked: the error box with the
# system's reason, and status 1. Root reads every file, so the program runs
# as nobody (when the tests run as root), from a copy it may execute, in a
# folder it may write.
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
mkdir "$work/bin"
cp "$program" "$work/bin/albinate"
chmod 755 "$work" "$work/bin" "$work/bin/albinate"
program_as_built=$program
program="$work/bin/albinate"
UNREADABLE=(
  "unreadable_named|\n\n\n|secret.txt monday.txt|1"
  "unreadable_picked|secret.txt\n\n||0"
)
for row in "${UNREADABLE[@]}"; do
  IFS='|' read -r name answers arguments converted <<<"$row"
  start "$name"
  chmod 777 "$dir"
  printf "$source_bytes" >"$dir/secret.txt"
  chmod 000 "$dir/secret.txt"
  read -ra arguments <<<"$arguments"
  run_named "$answers" "$dir" "${arguments[@]}"
  expect_status 1
  expect_said "[Dude] ${arguments[0]:+${arguments[0]}: }$UNOPENED"
  expect_said "Permission denied"
  expect_not_said "secret (albinated).txt"
  expect_absent "$dir/secret (albinated).txt"
  if [ "$converted" -eq 1 ]; then
    expect_said "[Dude] $DONE"
    expect_converted "$dir/monday (albinated).txt"
  fi
done
as_user=()
program=$program_as_built

# Paths as people type and paste them. Each row: case, the answers (DIR
# stands for the case's folder, which holds "my logs/build.log" and
# monday.txt, and is also HOME), and the file that must hold the converted
# log.
while IFS='|' read -r name answers written; do
  start "path_$name"
  mkdir "$dir/my logs"
  printf "$source_bytes" >"$dir/my logs/build.log"
  printf 'old\n' >"$dir/ends in space "
  HOME=$dir run "${answers//DIR/$dir}"
  expect_status 0
  expect_not_said "No existe"
  expect_converted "$dir/$written"
done <<'CASES'
single_quotes|'DIR/my logs/build.log'\n\n\n|my logs/build (albinated).txt
quotes_and_space|'DIR/my logs/build.log' \n\n\n|my logs/build (albinated).txt
double_quotes|"DIR/my logs/build.log"\n\n\n|my logs/build (albinated).txt
escapes|DIR/my\\ logs/build.log\n\n\n|my logs/build (albinated).txt
home|~/my\\ logs/build.log\n\n\n|my logs/build (albinated).txt
file_address|file://DIR/my%%20logs/build.log\n\n\n|my logs/build (albinated).txt
trailing_space|monday.txt \n'out put.txt' \n\n|out put.txt
name_ends_in_space|monday.txt\nends in space \ns\n\n|ends in space 
CASES

# README's piped example, as written there but for its /tmp, which is a
# folder of the case's, run twice in a row from a folder standing for the
# checkout: the second run replaces the copy the first one made, and the
# checkout is left as it was.
start readme_twice
mkdir "$dir/tmp" "$dir/checkout"
cp "$repo/samples/build.log" "$dir/tmp/"
example=$(grep -m1 "^    printf .* build/release/albinate" "$repo/README.md")
[ -n "$example" ] || fail "README has no piped example"
example=${example//\/tmp\//$dir/tmp/}
for round in first second; do
  out=$(cd "$dir/checkout" && PATH_TO_PROGRAM=$program timeout 20 bash -c "${example//build\/release\/albinate/\"\$PATH_TO_PROGRAM\"}")
  status=$?
  current="readme_twice ($round run)"
  expect_status 0
  expect_said "[Dude] $DONE"
  expect_same "$dir/tmp/build (albinated).txt" "$repo/tests/fixtures/build.converted"
  [ -z "$(ls -A "$dir/checkout")" ] || fail "left in the checkout: $(ls -A "$dir/checkout")"
done

# The mode of a new destination follows the umask, as any new file's does.
for mask in 022 027 077; do
  start "umask_$mask"
  (umask "$mask" && run "monday.txt\n\n\n")
  expected=$(printf '%o' $((0666 & ~8#$mask)))
  mode=$(stat -c %a "$dir/monday (albinated).txt")
  [ "$mode" = "$expected" ] || fail "mode $mode, expected $expected"
done

# A destination that is a link to a file elsewhere, in another folder and,
# where there is one, on another file system: the file it points to is
# replaced, the link stays, and neither folder keeps anything else.
other_filesystem=""
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$work")" ]; then
  other_filesystem=$(mktemp -d /dev/shm/albinate-e2e-XXXXXX)
fi
for place in other_folder other_filesystem; do
  start "link_to_$place"
  if [ "$place" = other_folder ]; then
    elsewhere="$work/elsewhere"
    mkdir -p "$elsewhere"
  else
    [ -n "$other_filesystem" ] || { echo "skip [$current]: no second file system"; continue; }
    elsewhere=$other_filesystem
  fi
  cp "$work/old" "$elsewhere/target.txt"
  ln -s "$elsewhere/target.txt" "$dir/link.txt"
  run "monday.txt\nlink.txt\ns\n\n"
  expect_status 0
  [ -L "$dir/link.txt" ] || fail "the link was replaced"
  expect_converted "$elsewhere/target.txt"
  expect_files "link.txt|monday.txt|"
  [ "$(ls -A "$elsewhere")" = "target.txt" ] || fail "$elsewhere holds: $(ls -A "$elsewhere")"
done
[ -n "$other_filesystem" ] && rm -rf "$other_filesystem"

# A log whose trace is many times a pipe's buffer.
make_large_log() {
  yes $'uno\033[0mdos' | head -n 50000 >"$dir/monday.txt"
  yes $'\033[37muno\033[0m\033[37mdos\r' | head -n 50000 >"$work/large-expected"
  printf '\033[37m\r\n' >>"$work/large-expected"
}

# A trace reader that leaves after one byte: the trace stops, the copy
# goes on and is complete.
start trace_reader_gone
make_large_log
out=$(cd "$dir" && printf 'monday.txt\n\n\n' | timeout 20 "$program" 2> >(head -c 1 >/dev/null))
status=$?
expect_status 0
expect_said "[Dude] $DONE"
expect_same "$dir/monday (albinated).txt" "$work/large-expected"

# A standard stream that is closed: no trace, or no answers (nobody to ask).
start no_standard_error
out=$(cd "$dir" && printf 'monday.txt\n\n\n' | timeout 20 "$program" 2>&-)
status=$?
expect_status 0
expect_said "[Dude] $DONE"
expect_converted "$dir/monday (albinated).txt"

start no_standard_input
out=$(cd "$dir" && timeout 20 "$program" <&- 2>"$dir/trace")
status=$?
expect_status 1
expect_not_said "[Dude]"
grep -qF "$NOBODY" "$dir/trace" || fail "standard error did not say why"
expect_files "monday.txt|"

# Interruptions in the middle of a large conversion leave the folder
# exactly as it was, and end the program with the signal. The trace goes into
# a pipe that nobody reads, so the program stops half-way, its copy begun.
# The program starts with every signal at its default action, as from a
# terminal (a script's background job would otherwise ignore SIGINT).
folder_state() { (cd "$dir" && ls -A | grep -v '^trace$' && cat -- *); }
for signal in INT TERM HUP KILL; do
  start "interrupted_by_$signal"
  make_large_log
  cp "$work/old" "$dir/monday (albinated).txt"
  before=$(folder_state | md5sum)
  mkfifo "$work/stall-$signal"
  exec 3<>"$work/stall-$signal"
  printf 'monday.txt\n\ns\n\n' >"$work/answers"
  (cd "$dir" && exec env --default-signal "$program" \
     <"$work/answers" >/dev/null 2>"$work/stall-$signal") &
  pid=$!
  # Waits until the program holds its copy open: a file in the folder with
  # no name, or a hidden one.
  copy_open() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -qE -- "$dir/(#.* \(deleted\)|\.albinate-)"; }
  for _ in $(seq 200); do
    copy_open && break
    sleep 0.05
  done
  copy_open || fail "never began the copy"
  sleep 0.2
  kill -s "$signal" "$pid"
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && { fail "still running after SIG$signal"; kill -KILL "$pid"; }
  wait "$pid" 2>/dev/null
  status=$?
  exec 3<&-
  expect_status $((128 + $(kill -l "$signal")))
  [ "$(folder_state | md5sum)" = "$before" ] || fail "the folder changed: $(cd "$dir" && ls -A)"
done

# Permission cases, run as an unprivileged user, since root passes every
# permission check. The program is copied where that user may run it.
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$work"
  cp "$program" "$work/albinate"
  chmod 755 "$work/albinate"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  user_program="$work/albinate"
else
  as_user=()
  user_program=$program
fi
# run_as_user ANSWERS: as run, as that user, in $dir.
run_as_user() {
  out=$(cd "$dir" && printf "$1" | timeout 20 "${as_user[@]}" "$user_program" 2>/dev/null)
  status=$?
}
# Gives the case's folder and its files to that user, once they are made.
give_to_user() {
  [ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$dir"
  return 0
}

# The copy takes its name as an ordinary user too, new or replacing a file.
start user_saves
cp "$work/old" "$dir/out.txt"
give_to_user
run_as_user "monday.txt\n\n\n"
expect_status 0
expect_converted "$dir/monday (albinated).txt"
run_as_user "monday.txt\nout.txt\ns\n\n"
expect_status 0
expect_converted "$dir/out.txt"
expect_files "monday (albinated).txt|monday.txt|out.txt|"

start write_protected_destination
cp "$work/old" "$dir/out.txt"
chmod 444 "$dir/out.txt"
give_to_user
run_as_user "monday.txt\nout.txt\ns\n\n"
expect_status 1
expect_said "[Dude] $FAILED"
expect_said "Permission denied"
expect_same "$dir/out.txt" "$work/old"
expect_files "monday.txt|out.txt|"

start read_only_folder
give_to_user
chmod 555 "$dir"
run_as_user "monday.txt\n\n\n"
expect_status 1
expect_said "[Dude] $FAILED"
expect_said "Permission denied"
expect_files "monday.txt|"
chmod 755 "$dir"

start writable_destination_in_read_only_folder
cp "$work/old" "$dir/out.txt"
give_to_user
chmod 555 "$dir"
run_as_user "monday.txt\nout.txt\ns\n\n"
expect_status 1
expect_said "Permission denied"
expect_same "$dir/out.txt" "$work/old"
chmod 755 "$dir"

end_cases "all end-to-end cases passed"
