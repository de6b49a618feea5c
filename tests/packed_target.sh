#!/usr/bin/env bash
# The "packed" target, which scripts/package builds, makes every file the
# package takes from the build, and none of the tests or the benchmark.
# Usage: packed_target.sh BUILD SOURCE NINJA
set -u
build=$(realpath "$1")
source_dir=$(realpath "$2")
ninja=$3
source "$source_dir/tests/support/cases.sh"

current=packed
# Every file that building packed makes or reads, as the build names it.
graph=$("$ninja" -C "$build" -t graph packed 2>&1) || {
  fail "no packed target: $graph"
  end_cases ""
}
files=$(sed -nE 's/.*label="([^"]*)".*/\1/p' <<<"$graph" | sed "s|^$build/||")
# The files the install step copies out of the build folder.
installed=$(grep -rhoE 'FILES "[^"]*"' --include=cmake_install.cmake "$build" |
              sed -E 's/^FILES "(.*)"$/\1/' | tr ';' '\n' | grep "^$build/" | sort -u)
[ -n "$installed" ] || fail "found nothing the build installs"
for file in $installed; do
  grep -qxF "${file#"$build/"}" <<<"$files" || fail "the package's ${file#"$build/"} is not made by packed"
done
unwanted=$(grep -E "^(tests|bench|fuzz)/|^$source_dir/(tests|bench|fuzz)/" <<<"$files" | head -n 3)
[ -z "$unwanted" ] || fail "packed builds what no package holds: $unwanted"

end_cases "packed: builds the package's files and nothing else"
