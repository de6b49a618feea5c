#!/usr/bin/env bash
# The GTK module is opened only when the GTK dialogs are picked: runs that
# end at --help or --version, or that ask in the terminal, map no GTK library
# even with a live display named. Without its module, or with a broken one,
# the program falls back to the terminal, or, with GTK forced, says what is
# missing and ends with status 1.
# Usage: module_check.sh PATH/TO/albinate WRONG_MODULES_FOLDER
# where the folder holds modules built wrong on purpose (wrong_modules/).
set -u
program=$(realpath "$1")
wrong_modules=$(realpath "$2")
work=$(mktemp -d /tmp/albinate-module-XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/cases.sh"

command -v Xvfb >/dev/null || { echo "missing: Xvfb"; exit 77; }
source "$(dirname "$0")/../support/xvfb.sh"
mkdir -p "$work/logs"
start_display "$work/logs" || exit 1
unset WAYLAND_DISPLAY ALBINATE_DIALOGS
export LANG=C.UTF-8 LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0

printf "$converted_bytes" >"$work/expected"
printf "$trace_bytes" >"$work/expected-trace"
gtk_libraries='libgtk-3\.so|libgdk-3\.so|libglib-2\.0\.so|albinate-gtk\.so'

# Starts a case in a fresh folder $dir holding monday.txt.
start() {
  current=$1
  dir="$work/cases/$1"
  mkdir -p "$dir"
  printf "$source_bytes" >"$dir/monday.txt"
}

# run PROGRAM ENVIRONMENT ARGUMENTS ANSWERS: runs PROGRAM in $dir with the
# environment settings and arguments given (split at spaces) and the answers
# (printf escapes) on standard input; keeps its output in $dir/out, its
# standard error in $dir/err and the libraries the loader mapped in $dir/mapped.
run() {
  local program=$1 environment=$2 arguments=$3 answers=$4
  # shellcheck disable=SC2086
  (cd "$dir" && printf "$answers" |
    env $environment LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/ld" timeout 20 "$program" $arguments \
      >"$dir/out" 2>"$dir/err")
  status=$?
  cat "$dir"/ld.* >"$dir/mapped" 2>/dev/null
}

# A wrong status shows the end of what the program said.
said() { tail -n 3 "$dir/err"; }

expect_terminal_conversion() {
  grep -qF "== Selecciona el log a convertir ==" "$dir/out" || fail "no terminal question"
  cmp -s "$dir/monday (albinated).txt" "$work/expected" || fail "the copy is not the converted log"
  cmp -s "$dir/err" "$work/expected-trace" || fail "standard error is not the trace alone"
}

# Runs that must not map GTK, with DISPLAY naming the live display.
# name | environment | arguments | answers
no_gtk_cases=(
  "help||--help|"
  "version||--version|"
  "terminal_dialogs|ALBINATE_DIALOGS=terminal||monday.txt\n\n\n"
  "output_file||-o out.txt monday.txt|"
  "batch||--batch monday.txt|"
)
for case in "${no_gtk_cases[@]}"; do
  IFS='|' read -r name environment arguments answers <<<"$case"
  start "$name"
  run "$program" "$environment" "$arguments" "$answers"
  expect_status 0
  [ -s "$dir/mapped" ] || fail "the loader listed nothing: is LD_DEBUG honoured?"
  mapped=$(grep -oE "$gtk_libraries" "$dir/mapped" | sort -u | tr '\n' ' ')
  [ -z "$mapped" ] || fail "mapped $mapped"
done

# The same check sees GTK where the module is opened: forced, on a display
# that cannot be opened.
start forced_gtk_maps_the_module
run "$program" "ALBINATE_DIALOGS=gtk DISPLAY=:none" "" ""
expect_status 1
for library in libgtk-3.so albinate-gtk.so; do
  grep -qF "$library" "$dir/mapped" || fail "$library was not mapped"
done

# A copy of the program alone in a folder: no module beside it, none in
# ../lib/albinate. Then one beside it that is not a library at all, and
# libraries built wrong: of another version, without the entry point, with
# an entry point that hands over nothing. None is used; none crashes it.
mkdir -p "$work/alone/bin"
cp "$program" "$work/alone/bin/albinate"
named="el módulo de los diálogos GTK $work/alone/bin/albinate-gtk.so"
# name | module beside the program: its text, or "built:KIND" for
# wrong_modules/KIND.so | ALBINATE_DIALOGS | status | what it says
module_cases=(
  "missing_module_automatic|||0|"
  "missing_module_forced||gtk|1|falta el módulo de los diálogos GTK: no hay albinate-gtk.so en"
  "broken_module_automatic|not a library||0|"
  "broken_module_forced|not a library|gtk|1|no se pudo cargar el módulo de los diálogos GTK: $work/alone/bin/albinate-gtk.so"
  "other_version_automatic|built:other_version||0|"
  "other_version_forced|built:other_version|gtk|1|$named es de otra versión de albinate"
  "no_entry_automatic|built:no_entry||0|"
  "no_entry_forced|built:no_entry|gtk|1|$named no tiene la función albinate_gtk_module"
  "no_table_automatic|built:no_table||0|"
  "no_table_forced|built:no_table|gtk|1|$named es de otra versión de albinate"
)
for case in "${module_cases[@]}"; do
  IFS='|' read -r name module forced expected said <<<"$case"
  start "$name"
  rm -f "$work/alone/bin/albinate-gtk.so"
  case $module in
    built:*) cp "$wrong_modules/${module#built:}.so" "$work/alone/bin/albinate-gtk.so" ;;
    ?*) printf '%s\n' "$module" >"$work/alone/bin/albinate-gtk.so" ;;
  esac
  run "$work/alone/bin/albinate" "ALBINATE_DIALOGS=$forced" "" "monday.txt\n\n\n"
  expect_status "$expected"
  if [ -n "$said" ]; then
    grep -qF "albinate: ALBINATE_DIALOGS=gtk, pero $said" "$dir/err" ||
      fail "did not say what is missing: $(cat "$dir/err")"
    [ -e "$dir/monday (albinated).txt" ] && fail "converted without its dialogs"
  else
    expect_terminal_conversion
  fi
done

end_cases "GTK is mapped only when its dialogs are picked; without its module the program says so"
