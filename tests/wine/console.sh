#!/usr/bin/env bash
# The Windows programs under Wine as cmd runs them: albinate.exe, the GUI
# program, and albinate.com, its console twin, side by side in one folder as
# the zip unpacks them. A bare "albinate" must start the twin (cmd tries .COM
# before .EXE), convert exactly, give cmd its status, keep its error line
# before the next command's output, and keep the bytes of redirected
# standard streams; "albinate.exe" named in full still works. With one of
# standard output and standard error redirected, the other still reaches the
# caller's console (a pseudo-terminal here, through on_terminal.py), for
# both programs.
#
# Usage: console.sh FOLDER WORK
# FOLDER holds albinate.exe and albinate.com; each case runs in a fresh copy
# of it. WORK gets a Wine prefix for the run and the cases' folders. The Wine
# loader follows the programs: /usr/lib/wine/wine for 32-bit ones, wine64 for
# 64-bit ones. Exits 77 (skipped) when that loader is missing or this kernel
# cannot run it.
set -u
export LC_ALL=C.UTF-8

folder=$(realpath "$1")
work=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
for program in albinate.exe albinate.com; do
  [ -f "$folder/$program" ] || { echo "no $folder/$program"; exit 2; }
done
source "$here/wine_setup.sh"
use_loader_for "$folder/albinate.com"

source "$here/../support/cases.sh"

# The shared fixture log plus a CR before a CR LF line end: a stream read
# as text would drop that CR, one written as text would double the other.
log_bytes='uno\033[0mdos\r\ntres\ncr\r\r\n'
log_converted='\033[37muno\033[0m\033[37mdos\r\n\033[37mtres\r\n\033[37mcr\r\r\n\033[37m\r\n'

rm -rf "$work" && mkdir -p "$work/cases"

make_prefix

# start NAME: a fresh copy $dir of the folder, with the log in.log.
start() {
  current=$1
  dir="$work/cases/$1"
  mkdir -p "$dir"
  cp "$folder"/albinate.exe "$folder"/albinate.com "$dir"
  printf "$log_bytes" >"$dir/in.log"
}

# in_cmd LINE: runs `cmd /c "LINE"` in $dir, its standard output and error
# together in $dir.out, in the order they were written; sets $status. Wine
# traces each program cmd starts, in $dir.started (the programs' Windows
# paths, one a line), and those lines leave $dir.out. A dialog or message
# box the program tries to open, even with no display, fails the case.
in_cmd() {
  (cd "$dir" && WINEDEBUG=-all,trace+process,trace+dialog timeout 60 "$WINE" cmd /c "$1" \
    </dev/null >"$dir.all" 2>&1)
  status=$?
  grep -av '^[0-9a-f]*:trace:' "$dir.all" >"$dir.out"
  ! grep -q '^[0-9a-f]*:trace:dialog:' "$dir.all" || fail "a dialog or message box came up"
  sed -n 's/^.*:trace:process:CreateProcessInternalW app L"\([^"]*\)".*$/\1/p' "$dir.all" |
    sed 's/\\\\/\\/g' | grep -v 'cmd\.exe$' >"$dir.started"
  [ "$status" -ne 124 ] || fail "cmd hung"
}

# on_console LINE: as in_cmd, with a pseudo-terminal for cmd's console;
# what reached it goes into $dir.console as text (on_terminal.py --text).
on_console() {
  (cd "$dir" && WINEDEBUG=-all timeout 60 "$here/on_terminal.py" "$WINE" cmd /c "$1" \
    </dev/null >"$dir.tty" 2>&1)
  status=$?
  "$here/on_terminal.py" --text "$dir.tty" >"$dir.console"
  [ "$status" -ne 124 ] || fail "cmd hung"
}

# A wrong status shows what cmd and the program wrote.
said() { cat "$dir.out" 2>/dev/null; }
expect_converted() {
  printf "$log_converted" | cmp -s - "$1" || fail "$1 is not the converted log: $(od -c "$1" | head -5)"
}
expect_started() {
  grep -qixF "Z:${dir//\//\\}\\$1" "$dir.started" ||
    fail "cmd did not start $1 but: $(cat "$dir.started")"
}
expect_output() {
  printf "$1" | cmp -s - "$dir.out" || fail "output: $(od -c "$dir.out" | head -5)"
}

# Which program a command starts. Rows: case|command|program started.
STARTED=(
  "bare_name_picks_the_twin|albinate --version|albinate.com"
  "exe_named_in_full|albinate.exe --version|albinate.exe"
)
for row in "${STARTED[@]}"; do
  IFS='|' read -r name command program <<<"$row"
  start "$name"
  in_cmd "$command"
  expect_status 0
  expect_started "$program"
  grep -qx 'albinate [0-9]*\.[0-9]*\.[0-9]*.' "$dir.out" || fail "no version: $(cat "$dir.out")"
done

start converts_with_status
in_cmd "albinate -o out.txt in.log & echo %ERRORLEVEL%"
expect_status 0
expect_started albinate.com
expect_converted "$dir/out.txt"
expect_output '0\r\n'

# The error line, then the next command's output; cmd ends with the
# program's status, which echo leaves alone.
start missing_log_in_order
in_cmd "albinate -o out.txt missing.log & echo next"
expect_status 1
grep -q '^albinate: missing.log: No se pudo abrir el log: .' "$dir.out" ||
  fail "no error line: $(cat "$dir.out")"
[ "$(tr -d '\r' <"$dir.out" | sed -n '$p')" = next ] || fail "the error line came after: $(cat "$dir.out")"
[ "$(wc -l <"$dir.out")" -eq 2 ] || fail "not two lines: $(cat "$dir.out")"
[ ! -e "$dir/out.txt" ] || fail "out.txt exists"

start standard_streams
in_cmd "albinate - < in.log > out.txt"
expect_status 0
expect_converted "$dir/out.txt"
expect_output ''

# One stream redirected, the other on the caller's console, for both
# programs: the copy on standard output, and the -v line on standard error.
# Rows: case|program|redirection|file that gets its stream|what the console shows
STREAMS=(
  "console_errors_twin|albinate|>out.txt|out.txt|verbose"
  "console_errors_exe|albinate.exe|>out.txt|out.txt|verbose"
  "console_output_twin|albinate|2>err.txt|err.txt|copy"
  "console_output_exe|albinate.exe|2>err.txt|err.txt|copy"
)
verbose_line='in.log->-:[0-9]*bytesle.*1resetseguidodeblanco'
copy_line='unodos'
for row in "${STREAMS[@]}"; do
  IFS='|' read -r name program redirection file shown <<<"$row"
  start "$name"
  on_console "$program -v -o - in.log $redirection"
  expect_status 0
  if [ "$shown" = verbose ]; then
    expect_converted "$dir/$file"
    grep -q "$verbose_line" "$dir.console" || fail "no -v line on the console: $(cat "$dir.console")"
    ! grep -q "$copy_line" "$dir.console" || fail "the copy reached the console"
  else
    grep -q "in.log -> -: .* 1 reset seguido de blanco" "$dir/$file" || fail "no -v line in $file"
    grep -q "$copy_line" "$dir.console" || fail "no copy on the console: $(cat "$dir.console")"
    ! grep -q "$verbose_line" "$dir.console" || fail "the -v line reached the console"
  fi
done

# Spanish reaches a console as characters, whatever its code page, and a
# file as the UTF-8 bytes it has always had. Rows: case|command|where the
# text goes (console, or the file named)|the line written there.
usage_line="albinate: opción no válida '--bogus'; prueba 'albinate --help' para más información"
verbose_line="albinate: in.log -> out.txt: 22 bytes leídos, 4 líneas, 1 reset seguido de blanco"
SPANISH=(
  "spanish_usage_twin|albinate -v --bogus|console|$usage_line"
  "spanish_usage_exe|albinate.exe -v --bogus|console|$usage_line"
  "spanish_verbose_twin|albinate -v -o out.txt in.log|console|$verbose_line"
  "spanish_verbose_exe|albinate.exe -v -o out.txt in.log|console|$verbose_line"
  "spanish_usage_to_file|albinate -v --bogus 2>err.txt|err.txt|$usage_line"
  "spanish_verbose_to_file|albinate -v -o out.txt in.log 2>err.txt|err.txt|$verbose_line"
)
for row in "${SPANISH[@]}"; do
  IFS='|' read -r name command where line <<<"$row"
  start "$name"
  if [ "$where" = console ]; then
    # The console breaks a long line where the window ends.
    on_console "$command"
    [ "$(tr -d '\n' <"$dir.console")" = "${line// /}" ] ||
      fail "the console shows: $(cat "$dir.console")"
  else
    in_cmd "$command"
    printf '%s\r\n' "$line" | cmp -s - "$dir/$where" || fail "$where holds: $(od -c "$dir/$where" | head -8)"
  fi
done

# The console keeps the code page its caller set, for both programs.
start code_page_stays
on_console "chcp & albinate -v --bogus & albinate.exe -v -o out.txt in.log & chcp"
pages=$(grep -a 'page' "$dir.console")
[ "$(wc -l <<<"$pages")" -eq 2 ] && [ "$(uniq <<<"$pages" | wc -l)" -eq 1 ] ||
  fail "the code page changed: $pages"

end_cases "albinate.exe and albinate.com ran as cmd runs them under Wine"
