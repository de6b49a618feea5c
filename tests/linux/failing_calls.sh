#!/usr/bin/env bash
# Drives the built Linux program through its terminal dialogs with some file
# calls made to fail (failing_calls.cpp, preloaded): file systems that refuse
# unnamed files, a copy that cannot take its name, a copy whose closing
# fails, and a hang-up the program was started ignoring while its hidden copy
# is written. Each save either succeeds or fails with its reason, and leaves
# nothing else behind.
# Usage: failing_calls.sh PATH/TO/albinate PATH/TO/libfailing_calls.so
set -u
export ALBINATE_DIALOGS=terminal
program=$(realpath "$1")
shim=$(realpath "$2")
work=$(mktemp -d /tmp/albinate-calls-XXXXXX)  # a folder name without a dot
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
# A sanitized build wants its runtime first; the shim comes first here.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

source "$(dirname "$0")/../support/cases.sh"

printf "$converted_bytes" >"$work/expected"
printf 'old\n' >"$work/old"

start() {
  current=$1
  dir="$work/$1"
  mkdir -p "$dir"
  printf "$source_bytes" >"$dir/monday.txt"
}

# run TMPFILE_ERROR RENAME_ERROR ANSWERS [CLOSE_ERROR]: runs the program in
# $dir with those calls failing ("-" or nothing for none); sets $status and
# $out.
run() {
  local failing=(LD_PRELOAD="$shim")
  [ "$1" = - ] || failing+=(ALBINATE_FAIL_TMPFILE="$1")
  [ "$2" = - ] || failing+=(ALBINATE_FAIL_RENAME="$2")
  [ "${4:--}" = - ] || failing+=(ALBINATE_FAIL_CLOSE="$4")
  out=$(cd "$dir" && printf "$3" | env "${failing[@]}" timeout 20 "$program" 2>/dev/null)
  status=$?
}

expect_said() { grep -qF -- "$1" <<<"$out" || fail "never said: $1"; }
expect_same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
expect_files() {
  local listing
  listing=$(cd "$dir" && ls -A | tr '\n' '|')
  [ "$listing" = "$1" ] || fail "folder holds '$listing', expected '$1'"
}

DONE="[Dude] Ale, ya puedes ir a subir el log"
FAILED="[Dude] No se pudo guardar el log convertido"

# Each way a file system refuses unnamed files sends the copy to a hidden
# named file, which takes the destination's name: a new one or an existing
# one. Any other refusal is a failure with its reason, which also shows that
# the calls are failed at all. Rows: case|error|outcome.
while IFS='|' read -r name error outcome; do
  for destination in new existing; do
    start "tmpfile_${name}_$destination"
    [ "$destination" = existing ] && cp "$work/old" "$dir/out.txt"
    run "$error" - "monday.txt\nout.txt\ns\n\n"
    if [ "$outcome" = saved ]; then
      expect_status 0
      expect_said "$DONE"
      expect_same "$dir/out.txt" "$work/expected"
    else
      expect_status 1
      expect_said "$FAILED"
      expect_said "$outcome"
      [ "$destination" = new ] || expect_same "$dir/out.txt" "$work/old"
    fi
    if [ "$destination" = new ] && [ "$outcome" != saved ]; then
      expect_files "monday.txt|"
    else
      expect_files "monday.txt|out.txt|"
    fi
  done
done <<'CASES'
not_supported|EOPNOTSUPP|saved
is_a_directory|EISDIR|saved
invalid|EINVAL|saved
refused|EACCES|Permission denied
CASES

# A copy that cannot take its name, or whose closing fails (a quota or a
# network file system reporting a late write failure), fails the save with
# the reason: no copy takes the destination's name, an old destination stays
# as it was, and no hidden file is left, whether the copy was unnamed (which
# takes a hidden name before replacing the destination) or named from the
# start. Rows: case|tmpfile error|rename error|close error|reason|existing
# destination or not.
while IFS='|' read -r name tmpfile renaming closing reason destination; do
  start "$name"
  [ "$destination" = existing ] && cp "$work/old" "$dir/out.txt"
  run "$tmpfile" "$renaming" "monday.txt\nout.txt\ns\n\n" "$closing"
  expect_status 1
  expect_said "$FAILED"
  expect_said "$reason"
  if [ "$destination" = existing ]; then
    expect_same "$dir/out.txt" "$work/old"
    expect_files "monday.txt|out.txt|"
  else
    expect_files "monday.txt|"
  fi
done <<'CASES'
rename_fails_unnamed_replacing|-|EIO|-|Input/output error|existing
rename_fails_named_new|EOPNOTSUPP|EIO|-|Input/output error|new
rename_fails_named_replacing|EOPNOTSUPP|EIO|-|Input/output error|existing
close_fails_unnamed_new|-|-|EIO|Input/output error|new
close_fails_unnamed_replacing|-|-|EDQUOT|Disk quota exceeded|existing
close_fails_named_new|EOPNOTSUPP|-|EDQUOT|Disk quota exceeded|new
close_fails_named_replacing|EOPNOTSUPP|-|EIO|Input/output error|existing
CASES

# A pipe or a device as the destination is written as it goes, and its
# closing sends the last bytes: a close that fails fails the save, with the
# reason, whatever came through before. Here the destination is a FIFO whose
# reader keeps what arrives.
start close_of_a_pipe_fails
mkfifo "$dir/pipe"
timeout 60 cat "$dir/pipe" >"$work/through-pipe" &
reader=$!
(cd "$dir" && timeout 20 env LD_PRELOAD="$shim" ALBINATE_FAIL_CLOSE_STREAM=EIO "$program" \
  -o pipe monday.txt 2>"$work/close-errors")
status=$?
wait "$reader"
expect_status 1
out=$(cat "$work/close-errors")
expect_said "albinate: monday.txt: No se pudo guardar el log convertido: Input/output error"
expect_files "monday.txt|pipe|"

# Started with SIGHUP ignored, as under nohup, the program takes a hang-up
# sent alone in the middle of its copy (the hidden named one) as nothing: it
# goes on, and its copy is complete. The trace goes into a FIFO nobody reads
# at first, so the program stops half-way, its copy begun; reading the FIFO
# lets it go on once the signal has been sent.
start hangup_ignored
yes $'uno\033[0mdos' | head -n 50000 >"$dir/monday.txt"
yes $'\033[37muno\033[0m\033[37mdos\r' | head -n 50000 >"$work/large-expected"
printf '\033[37m\r\n' >>"$work/large-expected"
mkfifo "$work/stall"
exec 3<>"$work/stall"
printf 'monday.txt\nout.txt\n\n' >"$work/answers"
(exec 3<&-; cd "$dir" && exec env LD_PRELOAD="$shim" ALBINATE_FAIL_TMPFILE=EOPNOTSUPP \
   env --default-signal --ignore-signal=HUP "$program" \
   <"$work/answers" >"$work/hangup-out" 2>"$work/stall") &
pid=$!
hidden_copy() { ls -A "$dir" | grep -q '^\.albinate-'; }
for _ in $(seq 200); do
  hidden_copy && break
  sleep 0.05
done
hidden_copy || fail "never began the hidden copy"
exec 4<"$work/stall"  # opens at once: the program holds the other end
exec 3<&-            # so that the program's end is the end of the FIFO
kill -s HUP "$pid"
timeout 60 cat <&4 >/dev/null &
reader=$!
exec 4<&-
for _ in $(seq 400); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && { fail "still running"; kill -KILL "$pid"; }
wait "$pid"
status=$?
wait "$reader"
expect_status 0
out=$(cat "$work/hangup-out")
expect_said "$DONE"
expect_same "$dir/out.txt" "$work/large-expected"
expect_files "monday.txt|out.txt|"

end_cases "all failing-call cases passed"
