#!/usr/bin/env bash
# scripts/run hands its arguments to the program, which reads relative
# names from the folder the script was started in, and writes nothing of
# its own on standard output, so that it can stand in a pipe. The script
# runs from a copy of the checkout's layout whose setup and cmake do
# nothing and whose built program is the one under test.
# Usage: run_script.sh REPO PATH/TO/albinate
set -u
repo=$(realpath "$1")
program=$(realpath "$2")
work=$(mktemp -d /tmp/albinate-run-script-XXXXXX)
trap 'rm -rf "$work"' EXIT
export ALBINATE_DIALOGS=terminal  # a dialog, if one came, would ask here and find no answer

source "$repo/tests/support/cases.sh"

mkdir -p "$work/repo/scripts" "$work/repo/build/release" "$work/tools" "$work/here"
cp "$repo/scripts/run" "$work/repo/scripts/run"
printf '#!/bin/sh\necho setup ran\n' >"$work/repo/scripts/setup"
printf '#!/bin/sh\necho cmake ran\n' >"$work/tools/cmake"
chmod +x "$work/repo/scripts/setup" "$work/tools/cmake"
ln -s "$program" "$work/repo/build/release/albinate"
printf "$source_bytes" >"$work/here/monday.txt"
printf "$converted_bytes" >"$work/converted"

# run ARGS...: the script from $work/here, with standard input from the log.
run() {
  (cd "$work/here" && PATH="$work/tools:$PATH" timeout 20 ../repo/scripts/run "$@" \
     <monday.txt >"$work/stdout" 2>"$work/stderr")
  status=$?
}
said() { cat "$work/stderr"; }

current=relative_names
run -o out.txt monday.txt
expect_status 0
cmp -s "$work/here/out.txt" "$work/converted" || fail "out.txt beside the log is not its copy"
[ ! -s "$work/stdout" ] || fail "wrote on standard output: $(head -c 200 "$work/stdout")"

current=in_a_pipe
run -
expect_status 0
cmp -s "$work/stdout" "$work/converted" || fail "standard output is not the converted log alone"

current=usage_error
run --nope
expect_status 2
grep -q "^albinate: opción no válida '--nope'" "$work/stderr" || fail "said: $(said)"

end_cases "scripts/run: arguments and folder passed on"
