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

failures=0
current=""
fail() {
  echo "FAIL [$current]: $*"
  failures=$((failures + 1))
}

# The fixture and what it converts to.
source_bytes='uno\033[0mdos\r\ntres\n'
converted_bytes='\033[37muno\033[0m\033[37mdos\r\n\033[37mtres\r\n\033[37m\r\n'
trace_bytes='uno\033[0mdos\nuno\033[0m\033[37mdos\n\n'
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
run() {
  out=$(cd "${2:-$dir}" && printf "$1" | timeout 20 "$program" 2>"$dir/trace")
  status=$?
}

expect_status() { [ "$status" -eq "$1" ] || fail "status $status, expected $1"; }
expect_said() { grep -qF -- "$1" <<<"$out" || fail "never said: $1"; }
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
expect_converted "$dir/monday (albinated).txt"
expect_same "$dir/trace" "$work/expected-trace"
expect_files "monday (albinated).txt|monday.txt|"

# A relative answer: the source against the current folder, the destination
# against the proposal's folder, and no extension added.
start relative_names
run "relative_names/monday.txt\nconverted\n\n" "$work"
expect_status 0
expect_converted "$dir/converted"
expect_files "converted|monday.txt|"

start open_asks_again
mkdir "$dir/folder"
run "missing.txt\nfolder\n\nmonday.txt\n\n\n"
expect_status 0
expect_said "No existe ese archivo."
expect_said "Eso no es un archivo."
expect_converted "$dir/monday (albinated).txt"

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

# Cancel (the end of the input) at each question: status 0, nothing written.
for question in open save overwrite overwrite_after_empty; do
  start "cancel_at_$question"
  cp "$work/old" "$dir/monday (albinated).txt"
  case $question in
    open) answers="" ;;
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

start same_file_as_source
printf "$source_bytes" >"$dir/expected-source"
run "monday.txt\nmonday.txt\ns\n\n"
expect_status 0
expect_said "[Dude] $DONE"
expect_converted "$dir/monday.txt"
expect_files "expected-source|monday.txt|"

start hard_link_to_source
ln "$dir/monday.txt" "$dir/linked.txt"
run "monday.txt\nlinked.txt\ns\n\n"
expect_status 0
expect_converted "$dir/linked.txt"
printf "$source_bytes" | cmp -s - "$dir/monday.txt" || fail "the source changed"

start full_device
run "monday.txt\n/dev/full\ns\n\n"
expect_status 1
expect_said "[Dude] $FAILED"
expect_not_said "$DONE"
expect_files "monday.txt|"

start missing_folder
run "monday.txt\nnowhere/out.txt\n\n"
expect_status 1
expect_said "[Dude] $FAILED"
expect_absent "$dir/nowhere"
expect_files "monday.txt|"

# A path whose part before the first dot is longer than 239 characters: the
# save dialog has no proposal to offer and asks until it gets a name.
start long_name
long=$(printf 'n%.0s' $(seq $((244 - ${#dir} - 1))))
mv "$dir/monday.txt" "$dir/$long.txt"
run "$long.txt\n\nshort.txt\n\n"
expect_status 0
expect_not_said "Propuesta:"
expect_converted "$dir/short.txt"

# The sample log that README suggests trying, converted as a newcomer would.
start sample
run "$repo/samples/build.log\n$dir/build.txt\n\n"
expect_status 0
expect_same "$dir/build.txt" "$repo/tests/fixtures/build.converted"

start open_path_too_long
run "$dir/$(printf 'x%.0s' $(seq 260)).txt\n"
expect_status 0
expect_not_said "Introduce el nombre del archivo de destino"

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

# README's piped example, exactly as written there, run twice in a row: the
# second run replaces the copy the first one made.
start readme_twice
mkdir "$dir/samples"
cp "$repo/samples/build.log" "$dir/samples/"
example=$(grep -m1 "^    printf .* | build/release/albinate" "$repo/README.md")
[ -n "$example" ] || fail "README has no piped example"
for round in first second; do
  out=$(cd "$dir" && PATH_TO_PROGRAM=$program timeout 20 bash -c "${example//build\/release\/albinate/\"\$PATH_TO_PROGRAM\"}")
  status=$?
  current="readme_twice ($round run)"
  expect_status 0
  expect_said "[Dude] $DONE"
  expect_same "$dir/samples/build (albinated).txt" "$repo/tests/fixtures/build.converted"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all end-to-end cases passed"
