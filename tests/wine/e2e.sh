#!/usr/bin/env bash
# Runs the Windows program under Wine on a virtual X display and drives its
# real dialogs with xdotool, as a user would: type the log's path into the
# open dialog, answer the save dialog, answer the message boxes. Checks exit
# status, the files left behind and their bytes, which message boxes came up,
# and the trace received by a debug-output listener. A screenshot of each
# dialog goes into WORK/screenshots. The console twin, albinate.com beside
# the program, shows the same dialogs; the program started by cmd from a
# console sends its trace there with --trace=-.
#
# Usage: e2e.sh PATH/TO/albinate.exe WORK [PATH/TO/dbwin_listener.exe]
# (ALBINATE_WINE_CASES="progress ..." runs only the cases named.)
# WORK gets a Wine prefix for the run (removed at its end), the cases'
# folders, logs and screenshots.
# The Wine loader follows the program: /usr/lib/wine/wine for a 32-bit one,
# wine64 for a 64-bit one; the listener must be of the same kind. Without a
# listener executable, dbwin_listener.cpp beside this script is built into
# WORK for the program's kind. Needs that Wine loader, Xvfb, xdotool and
# ImageMagick's import; exits 77 (skipped) when one is missing.
set -u
export LC_ALL=C

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 PATH/TO/albinate.exe WORK [PATH/TO/dbwin_listener.exe]" >&2
  exit 2
fi
exe=$(realpath "$1")
work=$(realpath -m "$2")
listener=${3:+$(realpath "$3")}
here=$(dirname "$(realpath "$0")")

WINESERVER=/usr/lib/wine/wineserver
STEP_TIMEOUT=20  # seconds a dialog may take to come up or go away
EXIT_TIMEOUT=20  # seconds the program may take to end after its last dialog

OPEN_TITLE="Selecciona el log a convertir"
SAVE_TITLE="Introduce el nombre del archivo de destino"
CAPTION="Dude"
DONE_TEXT="Ale, ya puedes ir a subir el log"
FAILED_TEXT="No se pudo guardar el log convertido"
PROGRESS_TITLE="Convirtiendo el log"

# The small log, what it converts to, and its trace as the listener writes
# it (per string: length, colon, bytes, newline).
small_source='A\033[0mB\r\nC\n'
small_converted='\033[37mA\033[0m\033[37mB\r\n\033[37mC\r\n\033[37m\r\n'
small_trace='6:A\033[0mB\n1:\n\n11:A\033[0m\033[37mB\n1:\n\n1:\n\n'

# A log that exercises the reading rules: two resets in a line, CR LF, an
# empty line, a lone CR, a NUL, bytes above 0x7F, a last line without LF, and
# a Ctrl-Z at byte 46 that ends the input before the 5 bytes "lost\n".
rich_source='uno\033[0mdos\033[0m\r\n\r\nlone\rcr \303\261 \000nul\n\033[31mred\033[0m\032lost\n'
rich_converted='\033[37muno\033[0m\033[37mdos\033[0m\033[37m\r\n\033[37m\r\n'
rich_converted+='\033[37mlone\rcr \303\261 \000nul\r\n\033[37m\033[31mred\033[0m\033[37m\r\n'

# ---------------------------------------------------------------- reporting

source "$here/../support/cases.sh"

# shot NAME: saves the whole screen as WORK/screenshots/CASE-NAME.png.
last_shot=""
shot() {
  last_shot="$work/screenshots/$current-$1.png"
  import -window root "$last_shot" 2>/dev/null || echo "note: no screenshot $last_shot"
}

# Ends the case with a failure and a screenshot of the screen as it is; when
# the program has already ended, with the end of its Wine log.
give_up() {
  shot stuck
  fail "$* (screen: $last_shot)"
  if [ -n "$program_pid" ] && ! program_running; then
    local ended=0
    wait "$program_pid" 2>/dev/null || ended=$?
    echo "    the program has ended, with status $ended; the end of $log.log:"
    tail -n 5 "$log.log" | sed 's/^/    /'
  fi
  return 1
}

# ---------------------------------------------------------------- the display

source "$here/../support/xvfb.sh"

# The visible top-level windows whose title is exactly $1.
windows_titled() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null
}

# await_window TITLE [OTHER]: prints the id of a visible window titled TITLE,
# other than the window OTHER, once there is one.
await_window() {
  local deadline=$((SECONDS + STEP_TIMEOUT)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(windows_titled "$1" | grep -vx "${2:-none}" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    program_running || return 1
    sleep 0.1
  done
  return 1
}

# Runs a command every 0.1 s until it succeeds or the step's time is up.
retry() {
  local deadline=$((SECONDS + STEP_TIMEOUT))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

window_gone() {
  ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"
}

window_focused() {
  xdotool windowfocus "$1" 2>/dev/null
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# Waits until the window $1 is no longer shown.
await_gone() { retry window_gone "$1"; }

# Gives the keyboard to window $1. With no window manager nobody else does.
focus() { retry window_focused "$1"; }

# keys WINDOW KEY...: presses keys in a window, then waits until it closes.
keys() {
  local window=$1
  shift
  focus "$window" || return 1
  xdotool key --clearmodifiers "$@"
  await_gone "$window"
}

# type_in WINDOW TEXT: replaces the file name in a dialog by TEXT.
type_in() {
  focus "$1" || return 1
  xdotool key --clearmodifiers Home shift+End BackSpace
  xdotool type --clearmodifiers --delay 20 "$2"
}

# The settled screen a moment after typing: the shot is for people to look
# at, so it waits for the dialog to paint, not for anything the checks need.
settled_shot() {
  sleep 0.3
  shot "$1"
}

# ---------------------------------------------------------------- the program

# Wine names the Linux path /x/y as Z:\x\y.
windows_path() {
  printf 'Z:%s' "${1//\//\\}"
}

# Starts the program in the case folder, its Wine log in $log.log: the text
# of each message box, and each OutputDebugStringA call. $program_command,
# when set, starts it instead: a command line of its own, after the loader.
start_program() {
  local command=("$exe" "${program_args[@]}")
  [ ${#program_command[@]} -eq 0 ] || command=("${program_command[@]}")
  (cd "$dir" && WINEDEBUG=-all,trace+msgbox,warn+debugstr exec "${launcher[@]}" "$WINE" "${command[@]}") \
    >"$log.log" 2>&1 &
  program_pid=$!
}

program_running() {
  kill -0 "$program_pid" 2>/dev/null
}

# Waits for the program to end; sets $status (or gives up and kills it).
await_exit() {
  local deadline=$((SECONDS + EXIT_TIMEOUT))
  while program_running; do
    if [ $SECONDS -ge $deadline ]; then
      give_up "the program did not end"
      abandon
      return 1
    fi
    sleep 0.1
  done
  wait "$program_pid"
  status=$?
  program_pid=""
}

# The trace listener, started before the program so that the program sees it.
# start_listener [PAUSE_MS]: with PAUSE_MS, it waits that long after each
# string before it takes the next.
start_listener() {
  WINEDEBUG=-all "$WINE" "$listener" "$(windows_path "$log.trace")" \
    "$(windows_path "$log.ready")" "$(windows_path "$log.stop")" 60 "${1:-0}" \
    >"$log.listener.log" 2>&1 &
  listener_pid=$!
  local deadline=$((SECONDS + STEP_TIMEOUT))
  until [ -e "$log.ready" ]; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$listener_pid" 2>/dev/null; then
      fail "the listener did not start: $(cat "$log.listener.log")"
      return 1
    fi
    sleep 0.1
  done
}

stop_listener() {
  touch "$log.stop"
  wait "$listener_pid" || fail "the listener ended with status $?"
  listener_pid=""
}

# ---------------------------------------------------------------- the dialogs

# Types the source's path into the open dialog and confirms it.
open_source() {
  local window
  window=$(await_window "$OPEN_TITLE") || { give_up "no open dialog"; return 1; }
  type_in "$window" "$(windows_path "$dir/$1")" || { give_up "cannot type"; return 1; }
  settled_shot open
  keys "$window" Return || give_up "the open dialog stayed"
}

# save_as [NAME]: confirms the save dialog, with NAME typed in (a path
# relative to the case folder) or with the proposal as shown.
save_as() {
  save_window=$(await_window "$SAVE_TITLE") || { give_up "no save dialog"; return 1; }
  if [ $# -gt 0 ]; then
    type_in "$save_window" "$(windows_path "$dir/$1")" || { give_up "cannot type"; return 1; }
  else
    focus "$save_window" || { give_up "cannot focus the save dialog"; return 1; }
  fi
  settled_shot save
  focus "$save_window" && xdotool key --clearmodifiers Return
}

# Answers the save dialog's own question about replacing a file: y or n.
answer_overwrite() {
  local prompt
  prompt=$(await_window "$SAVE_TITLE" "$save_window") ||
    { give_up "no overwrite prompt"; return 1; }
  settled_shot overwrite
  keys "$prompt" "$1" || give_up "the overwrite prompt stayed"
}

# Answers, y or n, the program's own question that follows the save
# dialog's when the file to replace is the log being converted, after
# checking that it says so.
answer_own_log() {
  local box
  box=$(await_window "$CAPTION") || { give_up "no question about the log itself"; return 1; }
  settled_shot own_log
  grep -qE "MSGBOX_OnInit L\"[^\"]+ es el log que se est[^ ]+ convirtiendo\." "$log.log" ||
    fail "the question does not say that the file is the log being converted"
  keys "$box" "$1" || give_up "the question about the log itself stayed"
}

# Presses Escape in the open or the save dialog.
cancel() {
  local title=$OPEN_TITLE window
  [ "$1" = save ] && title=$SAVE_TITLE
  window=$(await_window "$title") || { give_up "no $1 dialog to cancel"; return 1; }
  focus "$window" || { give_up "cannot focus the $1 dialog"; return 1; }
  settled_shot "cancel"
  keys "$window" Escape || give_up "the $1 dialog stayed after Escape"
}

# Confirms the closing message box, after checking that it is the one
# expected: done, done with a Ctrl-Z notice ("done ctrl-z BYTE LEFT_OUT"),
# or failed. Wine logs each message box's text.
confirm_message() {
  local box text=$DONE_TEXT pattern kind cut at left_out
  read -r kind cut at left_out <<<"$1"
  [ "$kind" = failed ] && text=$FAILED_TEXT
  # A failure box adds the system's reason, a paragraph of its own; so does
  # a Ctrl-Z that cut the log short, with where it stood and what followed.
  pattern="MSGBOX_OnInit L\"$text\""
  [ "$kind" = failed ] && pattern="MSGBOX_OnInit L\"$text\\\\n\\\\n[^\"]+\""
  [ "$cut" = ctrl-z ] &&
    pattern="MSGBOX_OnInit L\"$text\\\\n\\\\nEl log terminaba en un Ctrl-Z \\(byte $at\\); lo que segu[^ ]+ \\($left_out bytes\\) no se ha copiado\\.\""
  box=$(await_window "$CAPTION") || { give_up "no message box '$CAPTION'"; return 1; }
  settled_shot message
  grep -qE "$pattern" "$log.log" || fail "the message box does not say: $text"
  keys "$box" Return || give_up "the message box stayed"
}

# The bytes in the case folder: the copy grows there while it is written.
folder_bytes() { du -sb "$dir" 2>/dev/null | cut -f1; }

# await_window_after_work TITLE: as await_window, for a window that comes up
# once a long conversion ends. The step's time starts afresh whenever the
# copy has grown, so a conversion slowed down by a busy machine may take as
# long as it needs, and one that stops writing fails after STEP_TIMEOUT.
await_window_after_work() {
  local deadline=$((SECONDS + STEP_TIMEOUT)) id size written=""
  while [ $SECONDS -lt $deadline ]; do
    id=$(windows_titled "$1" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    program_running || return 1
    size=$(folder_bytes)
    if [ "$size" != "$written" ]; then
      written=$size
      deadline=$((SECONDS + STEP_TIMEOUT))
    fi
    sleep 0.1
  done
  return 1
}

# Watches the progress window of a long conversion: it must come up, and be
# gone again once the message box is up.
watch_progress() {
  local window box
  window=$(await_window "$PROGRESS_TITLE") || { give_up "no progress window"; return 1; }
  settled_shot progress
  box=$(await_window_after_work "$CAPTION") ||
    { give_up "no message box after the progress"; return 1; }
  window_gone "$window" || fail "the progress window is still up beside the message box"
}

# run_flow STEP...: starts the program, takes the dialog steps, and waits for
# it to end, setting $status. Steps: "open FILE", "save" (the proposal as
# shown), "save NAME", "overwrite y|n", "own_log y|n", "cancel open|save",
# "message done|failed", "progress". Fails, with the program stopped, when a dialog does
# not behave.
run_flow() {
  local step
  start_program
  for step in "$@"; do
    take_step "$step" || { abandon; return 1; }
  done
  await_exit
}

# take_step STEP: one step of run_flow, its verb and its argument in one word.
take_step() {
  local verb=${1%% *} argument=""
  [ "$verb" = "$1" ] || argument=${1#* }
  case $verb in
    open) open_source "$argument" ;;
    save) save_as ${argument:+"$argument"} ;;
    overwrite) answer_overwrite "$argument" ;;
    own_log) answer_own_log "$argument" ;;
    cancel) cancel "$argument" ;;
    message) confirm_message "$argument" ;;
    progress) watch_progress ;;
    *) fail "no such step: $1"; return 1 ;;
  esac
}

# ---------------------------------------------------------------- checks

expect_bytes() {
  cmp -s "$dir/$1" <(printf %b "$2") || fail "$1 does not hold the expected bytes"
}
# expect_files 'NAME|NAME|': the whole content of the case folder, sorted.
expect_files() {
  local listing
  listing=$(cd "$dir" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | sort | tr '\n' '|')
  [ "$listing" = "$1" ] || fail "folder holds '$listing', expected '$1'"
}
expect_not_said() {
  ! grep -qF "MSGBOX_OnInit L\"$1\"" "$log.log" || fail "a message box said: $1"
}
# Wine logs every OutputDebugStringA call on its debugstr channel.
expect_trace_calls() {
  local calls
  calls=$(grep -c ':debugstr:OutputDebugStringA ' "$log.log")
  [ "$calls" -eq "$1" ] || fail "$calls OutputDebugStringA calls, expected $1"
}
expect_trace() {
  cmp -s "$log.trace" <(printf %b "$1") && return 0
  fail "the listener received other strings:"
  od -c "$log.trace" | sed 's/^/    /'
}

# ---------------------------------------------------------------- the cases

PROPOSED="monday (albinated).txt"

# begin CASE SOURCE: a fresh folder $dir with monday.txt holding SOURCE; the
# case's logs start with $log.
begin() {
  current=$1
  dir="$cases/$1"
  log="$work/logs/$1"
  mkdir -p "$dir"
  printf %b "$2" >"$dir/monday.txt"
  status=none
  echo "--- $current (at $((SECONDS - run_started)) s)"
}

# Ends a case whose dialogs went wrong: neither the program nor the listener
# may outlive it.
abandon() {
  local pid
  for pid in "$program_pid" "$listener_pid"; do
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  program_pid=""
  listener_pid=""
}

# The whole rich log, through the proposal accepted as shown: the name is cut
# at its first dot. The open dialog lists only *.txt, but takes any typed
# name.
case_conversion() {
  begin conversion "$rich_source"
  mv "$dir/monday.txt" "$dir/monday.old.log"
  run_flow "open monday.old.log" save "message done ctrl-z 46 5" || return
  expect_status 0
  expect_bytes "$PROPOSED" "$rich_converted"
  expect_files "$PROPOSED|monday.old.log|"
  expect_not_said "$FAILED_TEXT"
}

# With no listener and no debugger, the trace is not sent at all.
case_trace_skipped() {
  begin trace_skipped "$small_source"
  run_flow "open monday.txt" save "message done" || return
  expect_status 0
  expect_bytes "$PROPOSED" "$small_converted"
  expect_trace_calls 0
}

# With a listener, each trace string arrives whole, exactly, in order, one
# call each.
case_trace_received() {
  begin trace_received "$small_source"
  start_listener || return
  run_flow "open monday.txt" save "message done" || return
  stop_listener
  expect_status 0
  expect_bytes "$PROPOSED" "$small_converted"
  expect_trace "$small_trace"
  expect_trace_calls 5
}

# Replacing a file after saying yes. The source itself is one: the program
# must not lose the log it is reading, and asks once more, saying that it
# is the log. Rows: case|destination|save step|steps after the overwrite.
REPLACED=(
  "replace_proposal|$PROPOSED|save|message done"
  "replace_source|monday.txt|save monday.txt|own_log y|message done"
)

case_replaced() {
  local row name destination save after
  for row in "${REPLACED[@]}"; do
    IFS='|' read -r name destination save after <<<"$row"
    IFS='|' read -ra after <<<"$after"
    begin "$name" "$small_source"
    [ -e "$dir/$destination" ] || printf 'old\n' >"$dir/$destination"
    run_flow "open monday.txt" "$save" "overwrite y" "${after[@]}" || continue
    expect_status 0
    expect_bytes "$destination" "$small_converted"
    expect_files "$(printf '%s\n' "$destination" monday.txt | sort -u | tr '\n' '|')"
  done
  # No, the default, to replacing the log: the save dialog comes back, and
  # the log stays as it was.
  begin keep_source "$small_source"
  run_flow "open monday.txt" "save monday.txt" "overwrite y" "own_log n" "cancel save" || return
  expect_status 0
  expect_bytes monday.txt "$small_source"
  expect_files "monday.txt|"
  expect_not_said "$DONE_TEXT"
}

# Runs that leave the existing destination as it was, with nothing else
# written and no temporary file left: ending the run from any dialog (status
# 0, no message box), and destinations that cannot be written (status 1, the
# error box and not the completion one).
# Rows: case|read-only or writable existing destination|status|steps...
KEPT=(
  "cancel_open|writable|0|cancel open"
  "cancel_save|writable|0|open monday.txt|cancel save"
  "overwrite_no|writable|0|open monday.txt|save|overwrite n|cancel save"
  "missing_folder|writable|1|open monday.txt|save nowhere\\out.txt|message failed"
  "read_only_destination|read-only|1|open monday.txt|save|overwrite y|message failed"
)

case_kept() {
  local row name mode wanted steps
  for row in "${KEPT[@]}"; do
    IFS='|' read -r name mode wanted steps <<<"$row"
    begin "$name" "$small_source"
    printf 'old\n' >"$dir/$PROPOSED"
    [ "$mode" = read-only ] && chmod a-w "$dir/$PROPOSED"
    IFS='|' read -ra steps <<<"$steps"
    run_flow "${steps[@]}" || continue
    expect_status "$wanted"
    expect_bytes "$PROPOSED" 'old\n'
    expect_files "$PROPOSED|monday.txt|"
    expect_not_said "$DONE_TEXT"
    if [ "$wanted" -eq 0 ]; then
      expect_not_said "$FAILED_TEXT"
    fi
  done
}

# A log named on the command line, as Explorer passes one dropped on the
# program, in a folder and with a name that hold spaces: the first window is
# the save dialog, and its proposal, accepted as shown, lies beside the log.
# Rows: case|the name passed, relative to the case folder or after @ to it.
NAMED=(
  "named_absolute|@\\my logs\\monday log.txt"
  "named_relative|my logs\\..\\my logs\\.\\monday log.txt"
)

case_named() {
  local row name named
  for row in "${NAMED[@]}"; do
    IFS='|' read -r name named <<<"$row"
    begin "$name" "$rich_source"
    mkdir "$dir/my logs"
    mv "$dir/monday.txt" "$dir/my logs/monday log.txt"
    [[ $named == @* ]] && named="$(windows_path "$dir")${named#@}"
    program_args=("$named")
    start_program
    program_args=()
    await_window "$SAVE_TITLE" >/dev/null || { give_up "no save dialog"; abandon; continue; }
    [ -z "$(windows_titled "$OPEN_TITLE")" ] || fail "the open dialog came up"
    { take_step save && take_step "message done ctrl-z 46 5"; } || { abandon; continue; }
    await_exit || continue
    expect_status 0
    expect_bytes "my logs/monday log (albinated).txt" "$rich_converted"
    expect_files "my logs|"
  done
}

# confirm_unopened N [REASON [LOG]]: confirms the next box saying that a log
# could not be opened, the Nth such box in the Wine log; with REASON, the box
# must give the system's reason as a second paragraph (Wine has no text for
# every error Windows explains); with LOG, it must start with the log's name.
confirm_unopened() {
  local box said
  box=$(await_window "$CAPTION") || { give_up "no message box '$CAPTION'"; return 1; }
  settled_shot "unopened-$1"
  said=$(grep -E 'MSGBOX_OnInit L"([^"]*: )?No se pudo abrir el log' "$log.log" | sed -n "$1p")
  [ -n "$said" ] || fail "box $1 does not say the log could not be opened"
  [ -z "${2:-}" ] || grep -qF "\\n\\n$2" <<<"$said" || fail "box $1 gives no reason: $said"
  [ -z "${3:-}" ] || grep -qF "L\"$3: No se pudo" <<<"$said" || fail "box $1 does not name $3: $said"
  keys "$box" Return || give_up "the message box stayed"
}

# Named logs that cannot be used, a missing one and a folder, each get their
# box, which names its log; the good log after them still follows, and the
# run fails.
case_named_unusable() {
  begin named_unusable "$small_source"
  mkdir "$dir/a folder"
  program_args=("missing.txt" "a folder" "monday.txt")
  start_program
  program_args=()
  { confirm_unopened 1 "File not found" missing.txt && confirm_unopened 2 "" "a folder" &&
    take_step save && take_step "message done"; } ||
    { abandon; return; }
  await_exit || return
  expect_status 1
  expect_bytes "$PROPOSED" "$small_converted"
  expect_files "a folder|$PROPOSED|monday.txt|"
}

# "--all-resets" among the logs, as a shortcut in "Enviar a" passes it in
# front of them: white behind ESC[m and ESC[39m too, not only ESC[0m.
case_named_all_resets() {
  begin named_all_resets 'a\033[mb\033[39mc\033[0md\n'
  program_args=("--all-resets" "monday.txt")
  start_program
  program_args=()
  await_window "$SAVE_TITLE" >/dev/null || { give_up "no save dialog"; abandon; return; }
  { take_step save && take_step "message done"; } || { abandon; return; }
  await_exit || return
  expect_status 0
  expect_bytes "$PROPOSED" \
    '\033[37ma\033[m\033[37mb\033[39m\033[37mc\033[0m\033[37md\r\n\033[37m\r\n'
  expect_files "$PROPOSED|monday.txt|"
}

# A conversion that takes seconds shows its progress meanwhile. A fast
# machine converts even a big log within the half second before the window
# comes up, so the conversion is held back instead: its trace goes to a
# listener that takes a millisecond or more over each string. The log's 600
# lines of about 1 KiB, each with a reset, make 3000 trace strings over ten
# reads, so the conversion lasts three seconds or more on any machine, and
# the progress is asked for at each read.
case_progress() {
  local line="\\033[32mok\\033[0m $(printf 'build step %.0s' $(seq 90))" lines=600
  begin progress ""
  start_listener 1 || return
  yes "$(printf "$line")" | head -n "$lines" >"$dir/monday.txt"
  local length=$(($(head -n 1 "$dir/monday.txt" | wc -c) - 1))
  # Each line gains a white code in front, one behind its reset, and CR LF
  # for LF; one more line of a white code alone follows the last line end.
  local expected=$((lines * (length + 12) + 7))
  run_flow "open monday.txt" save progress "message done" || { rm -f "$dir"/*; return; }
  stop_listener
  expect_status 0
  local size
  size=$(stat -c %s "$dir/$PROPOSED" 2>/dev/null || echo none)
  [ "$size" = "$expected" ] || fail "the copy holds $size bytes, expected $expected"
  rm -f "$dir/monday.txt" "$dir/$PROPOSED"
}

# The console twin, started with no option, shows the same dialogs as the
# GUI program and converts the same way.
case_console_twin() {
  begin console_twin "$small_source"
  [ -f "${exe%.exe}.com" ] || { echo "no ${exe%.exe}.com: case skipped"; return; }
  program_command=("${exe%.exe}.com")
  run_flow "open monday.txt" save "message done"
  local flowed=$?
  program_command=()
  [ "$flowed" -eq 0 ] || return
  expect_status 0
  expect_bytes "$PROPOSED" "$small_converted"
  expect_files "$PROPOSED|monday.txt|"
}

# The GUI program started by cmd from a console (a pseudo-terminal), with
# --trace=- and a log, as a user would type: the dialogs come up, and the
# trace of each changed line reaches that console, where it shows once as
# read and once as written.
case_trace_to_console() {
  begin trace_to_console 'traza\033[0mvista\n'
  cp "$exe" "$dir/albinate.exe"
  launcher=("$here/on_terminal.py")
  program_command=(cmd /c "albinate.exe --trace=- monday.txt")
  start_program
  launcher=()
  program_command=()
  await_window "$SAVE_TITLE" >/dev/null || { give_up "no save dialog"; abandon; return; }
  { take_step save && take_step "message done"; } || { abandon; return; }
  await_exit || return
  expect_status 0
  expect_bytes "$PROPOSED" '\033[37mtraza\033[0m\033[37mvista\r\n\033[37m\r\n'
  local shown
  shown=$("$here/on_terminal.py" --text "$log.log" | grep -c '^trazavista$')
  [ "$shown" -eq 2 ] || fail "the console shows the traced line $shown times, expected 2"
}

# ---------------------------------------------------------------- the run

program_args=()
program_command=()
launcher=()

# The machine a PE program is built for, from its file header: the offset
# of the "PE" signature sits at byte 60, the machine field follows it.
pe_machine() {
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ') || return 1
  od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' '
}

case $(pe_machine "$exe" 2>/dev/null) in
  014c) WINE=/usr/lib/wine/wine compiler=i686-w64-mingw32-g++ ;;
  8664) WINE=/usr/lib/wine/wine64 compiler=x86_64-w64-mingw32-g++ ;;
  *) echo "not a 32-bit or 64-bit x86 Windows program: $exe"; exit 2 ;;
esac
echo "--- $exe under $WINE"

program_pid=""
listener_pid=""
temporary_cases=""

cleanup() {
  abandon
  # The prefix takes about 700 MB and every run makes its own afresh.
  if [ -n "${WINEPREFIX:-}" ]; then
    "$WINESERVER" -k 2>/dev/null
    "$WINESERVER" -w 2>/dev/null
    rm -rf "$WINEPREFIX"
  fi
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$temporary_cases" ] && rm -rf "$temporary_cases"
}

for tool in "$WINE" "$WINESERVER" Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 77; }
done

# A server left running on the old prefix by an interrupted run goes first.
[ -d "$work/prefix" ] && WINEPREFIX="$work/prefix" "$WINESERVER" -k 2>/dev/null
rm -rf "$work/prefix" "$work/cases" "$work/logs" "$work/screenshots"
mkdir -p "$work/logs" "$work/screenshots"
# The proposal cuts the path at its first dot, and the dialogs take at most
# 255 characters: the cases live in a short path with no dot.
cases="$work/cases"
if [[ $cases == *.* ]] || [ ${#cases} -gt 120 ]; then
  cases=$(mktemp -d /tmp/albinate-wine-XXXXXX)
  temporary_cases=$cases
fi
mkdir -p "$cases"

if [ -z "$listener" ]; then
  listener="$work/dbwin_listener.exe"
  "$compiler" -std=c++17 -O2 -static -Wall -Wextra -Wpedantic \
    -o "$listener" "$here/dbwin_listener.cpp" || exit 2
fi

trap cleanup EXIT
run_started=$SECONDS
start_display "$work/logs" || exit 2
export WINEPREFIX="$work/prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
# One server for the whole run, so that each case starts at once.
mkdir "$WINEPREFIX"
"$WINESERVER" -p </dev/null >/dev/null 2>&1
WINEDEBUG=-all timeout 300 "$WINE" wineboot -i >"$work/logs/wineboot.log" 2>&1 ||
  { echo "wineboot failed; see $work/logs/wineboot.log"; exit 2; }
# With no window manager, Wine waits about two seconds for one each time a
# window closes; windows it does not leave to a window manager close at once.
# A program that crashes ends at once, its backtrace in its log, instead of
# waiting behind Wine's crash dialog.
cat >"$work/logs/settings.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
EOF
WINEDEBUG=-all timeout 60 "$WINE" regedit /S "$(windows_path "$work/logs/settings.reg")" \
  >>"$work/logs/wineboot.log" 2>&1 ||
  { echo "cannot set up Wine; see $work/logs/wineboot.log"; exit 2; }
echo "--- Wine prefix ready (at $((SECONDS - run_started)) s)"

# ALBINATE_WINE_CASES names the cases to run, for repeating one of them;
# by default every case runs.
for name in ${ALBINATE_WINE_CASES:-conversion trace_skipped trace_received replaced kept named
                                   named_unusable named_all_resets console_twin trace_to_console
                                   progress}; do
  "case_$name"
done

echo "--- done (at $((SECONDS - run_started)) s); screenshots in $work/screenshots"
end_cases "all Wine end-to-end cases passed" "logs in $work/logs"
