#!/usr/bin/env bash
# Drives the built Linux program through its GTK dialogs on a private Xvfb
# display with xdotool, and checks status, files and trace. Also checks how
# the program picks its dialogs when no display is reachable.
# Usage: dialogs.sh PATH/TO/albinate SCREENSHOT_FOLDER
set -u
program=$(realpath "$1")
shots=$2
mkdir -p "$shots"
work=$(mktemp -d /tmp/albinate-gtk-XXXXXX)  # a folder name without a dot
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../support/cases.sh"

# A private, repeatable desktop session: no portal, no accessibility bus, no
# user settings, no remote file systems; GTK's texts in the C locale.
mkdir -p "$work/home" "$work/runtime" "$work/logs"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/config"
export XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
export GTK_USE_PORTAL=0 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GIO_USE_VFS=local
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-bus"
# GTK and fontconfig keep their caches until the process ends, by design.
export ASAN_OPTIONS=detect_leaks=0
unset WAYLAND_DISPLAY DISPLAY ALBINATE_DIALOGS

printf "$converted_bytes" >"$work/expected"
printf "$trace_bytes" >"$work/expected-trace"
printf 'old\n' >"$work/old"

OPEN_TITLE="Selecciona el log a convertir"
SAVE_TITLE="Introduce el nombre del archivo de destino"
CAPTION="Dude"
PROGRESS_TITLE="Convirtiendo el log"

# Starts a case in a fresh folder $dir holding monday.txt; $proposal is the
# name the save dialog offers.
start() {
  current=$1
  dir="$work/$1"
  mkdir -p "$dir"
  printf "$source_bytes" >"$dir/monday.txt"
  proposal="$dir/monday (albinated).txt"
}

expect_converted() { cmp -s "$1" "$work/expected" || fail "$1 is not the converted log"; }
expect_same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
expect_files() {
  local listing
  listing=$(cd "$dir" && ls -A | tr '\n' '|')
  [ "$listing" = "$1" ] || fail "folder holds '$listing', expected '$1'"
}

source "$(dirname "$0")/../support/xvfb.sh"

# Every wait below is for an event: a window that comes or goes, the program
# that ends or settles. Only a program that hangs takes this long for one.
HANG=120

# The program and the display server have nothing left to do: no thread of
# either runs or waits for the disk, twice in a row a tenth of a second
# apart. On a busy machine a process waiting for its turn still counts as
# running, so this waits for the work, however slow, and not for a time.
settled() {
  local round process task state
  for round in 1 2; do
    for process in "$pid" "$xvfb_pid"; do
      for task in /proc/"$process"/task/*/stat; do
        state=$(sed 's/.*) \(.\) .*/\1/' "$task" 2>/dev/null)
        [ "$state" = R ] || [ "$state" = D ] && return 1
      done
    done
    sleep 0.1
  done
  return 0
}

# Starts the program with windows forced on; its trace goes to $dir/trace,
# or to the file named by the first argument.
launch() {
  local trace=${1:-$dir/trace}
  (cd "$dir" && exec env ALBINATE_DIALOGS=gtk "$program" >"$dir/out" 2>"$trace") &
  pid=$!
}

# Waits for the program to end; sets $status (143 when it had to be killed).
finish() {
  local deadline=$((SECONDS + HANG))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end"
    kill "$pid"
  fi
  wait "$pid"
  status=$?
}

# A wrong status shows the end of what the program said, since the case's
# folder goes when the test ends.
said() {
  local file
  for file in "$dir/out" "$dir/trace"; do
    [ -s "$file" ] && tail -n 5 "$file" | sed "s|^|$(basename "$file"): |"
  done
}

# titled TITLE: prints the program's visible window with that exact title,
# if there is one.
titled() {
  xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}

# find_window TITLE: prints the program's visible window with that exact
# title, waiting for it while the program runs. xdotool ends with an X error
# when a window goes while it looks through them all, so it is asked again.
find_window() {
  local deadline=$((SECONDS + HANG))
  while [ $SECONDS -lt $deadline ]; do
    titled "$1" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# The bytes of the files the program holds open in the case folder: its
# copy grows there while it is written.
open_bytes() {
  local fd total=0 size
  for fd in /proc/"$pid"/fd/*; do
    [[ $(readlink "$fd" 2>/dev/null) == "$dir/"* ]] || continue
    size=$(stat -L -c %s "$fd" 2>/dev/null) && total=$((total + size))
  done
  echo "$total"
}

# find_window_after_work TITLE: as find_window, for a window that comes up
# once a long conversion ends. The wait starts afresh whenever the copy has
# grown, so a conversion slowed down by a busy machine may take as long as
# it needs, and one that stops writing fails.
find_window_after_work() {
  local deadline=$((SECONDS + HANG)) size written=""
  while [ $SECONDS -lt $deadline ]; do
    titled "$1" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    size=$(open_bytes)
    if [ "$size" != "$written" ]; then
      written=$size
      deadline=$((SECONDS + HANG))
    fi
    sleep 0.2
  done
  return 1
}

# window TITLE: waits for the program's visible window with that exact title
# and gives it the keyboard; sets $window (empty, and a failure, if none).
window() {
  window=$(find_window "$1")
  if [ -z "$window" ]; then
    fail "no window titled '$1'"
    return 1
  fi
  focus
}

# Gives $window the keyboard once GTK has filled and drawn it: a window is
# mapped before its contents are ready, and keys sent earlier are lost.
focus() {
  wait_settled
  timeout 20 xdotool windowfocus --sync "$window" 2>/dev/null
  wait_settled
}

wait_settled() {
  local deadline=$((SECONDS + HANG))
  until settled; do
    [ $SECONDS -lt $deadline ] || { fail "the program never settled"; return 1; }
    sleep 0.1
  done
}

# other_window WINDOW: waits for a window of the program other than WINDOW
# (the dialog GTK asks its questions over) and gives it the keyboard.
other_window() {
  local deadline=$((SECONDS + HANG)) found
  window=""
  while [ -z "$window" ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    for found in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [ "$found" != "$1" ] && window=$found
    done
    sleep 0.2
  done
  if [ -z "$window" ]; then
    fail "no second window beside $1"
    return 1
  fi
  focus
}

# The program's windows go (and finish then checks that no new one kept the
# program running).
expect_no_window() {
  local deadline=$((SECONDS + HANG))
  while [ -n "$(visible_windows)" ] && kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { fail "a window is still open"; return; }
    sleep 0.1
  done
}

# $window sits in the middle of the screen (give or take a pixel).
expect_centred() {
  local X Y WIDTH HEIGHT SCREEN width height
  eval "$(xdotool getwindowgeometry --shell "$window")"
  width=$WIDTH height=$HEIGHT
  read -r WIDTH HEIGHT < <(xdotool getdisplaygeometry)
  [ $(((2 * X + width - WIDTH) / 2)) -ge -1 ] && [ $(((2 * X + width - WIDTH) / 2)) -le 1 ] &&
    [ $(((2 * Y + height - HEIGHT) / 2)) -ge -1 ] && [ $(((2 * Y + height - HEIGHT) / 2)) -le 1 ] ||
    fail "window at $X,$Y size ${width}x$height is not centred on ${WIDTH}x$HEIGHT"
}

shot() { timeout 20 import -window "$window" "$shots/$current-$1.png" || fail "no screenshot $1"; }
keys() { xdotool key --clearmodifiers --delay 50 "$@"; }
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort | tr '\n' ' '; }
# press KEY: presses KEY in $window until the program's windows change (it
# closed, or another opened over it). GTK may drop a key that arrives while
# it is still setting the window up, so a key after which the program stayed
# still for ten checks in a row (three seconds or more) with its windows
# unchanged is pressed again. A shorter stillness proves nothing: between a
# key and the window it closes, GTK may wait on a timer or a file query, and
# a key pressed again then lands in the next window. A key still being
# worked on is waited for, however long that takes.
press() {
  local before attempt deadline still
  before=$(visible_windows)
  for attempt in 1 2 3; do
    timeout 20 xdotool windowfocus --sync "$window" 2>/dev/null
    keys "$1"
    deadline=$((SECONDS + HANG)) still=0
    while [ $SECONDS -lt $deadline ]; do
      [ "$(visible_windows)" != "$before" ] && return 0
      kill -0 "$pid" 2>/dev/null || return 0
      if settled; then still=$((still + 1)); else still=0; fi
      [ "$still" -ge 10 ] && [ "$(visible_windows)" = "$before" ] && break
      sleep 0.1
    done
  done
  fail "$1 changed nothing"
  return 1
}
# Types into the focused field, replacing what it holds.
type_text() {
  keys ctrl+a
  xdotool type --delay 10 "$1"
  wait_settled  # the field completes what was typed before it takes Return
}
# Names a file in the open dialog through its location field.
open_path() {
  window "$OPEN_TITLE" || return 1
  keys ctrl+l
  type_text "$1"
  shot open
  press Return
}

# Without a display: the terminal, unless windows are forced.
current=no_display_terminal
dir="$work/$current"
mkdir -p "$dir"
printf "$source_bytes" >"$dir/monday.txt"
for display in "" ":none"; do
  rm -f "$dir/monday (albinated).txt"
  out=$(cd "$dir" && printf 'monday.txt\n\n\n' |
    DISPLAY=$display timeout 20 "$program" 2>"$dir/trace")
  status=$?
  expect_status 0
  grep -qF "== $OPEN_TITLE ==" <<<"$out" || fail "DISPLAY='$display': no terminal question"
  expect_converted "$dir/monday (albinated).txt"
  # GTK's complaint about the display it could not open stays out of the trace.
  expect_same "$dir/trace" "$work/expected-trace"
done

current=forced_gtk_without_display
out=$(cd "$dir" && ALBINATE_DIALOGS=gtk DISPLAY=:none timeout 20 "$program" </dev/null 2>&1)
status=$?
expect_status 1
grep -qF "ALBINATE_DIALOGS=gtk" <<<"$out" || fail "did not say why: $out"

current=forced_terminal_with_display
start_display "$work/logs" 1280x1024x24 || exit 1
# A log answered, then the end of the input: the save question is cancelled.
out=$(cd "$dir" && printf 'monday.txt\n' | ALBINATE_DIALOGS=terminal timeout 20 "$program" 2>/dev/null)
status=$?
expect_status 0
grep -qF "== $OPEN_TITLE ==" <<<"$out" || fail "no terminal question"

start accept_proposal
launch
open_path "$dir/monday.txt"
window "$SAVE_TITLE" && shot save && press Return
window "$CAPTION" && shot message && expect_centred && press Return
finish
expect_status 0
expect_converted "$proposal"
expect_same "$dir/trace" "$work/expected-trace"
expect_files "monday (albinated).txt|monday.txt|out|trace|"

# The open dialog starts in the current folder, not on an empty page of
# recent files: a name typed there alone is the log in the folder the
# program was started in.
start open_in_current_folder
launch
open_path "monday.txt"
window "$SAVE_TITLE" && press Return
window "$CAPTION" && press Return
finish
expect_status 0
expect_converted "$proposal"

start overwrite_yes
cp "$work/old" "$proposal"
launch
open_path "$dir/monday.txt"
window "$SAVE_TITLE" && press Return
other_window "$window" && shot question && press Return
window "$CAPTION" && press Return
finish
expect_status 0
expect_converted "$proposal"

start overwrite_no_then_another_name
cp "$work/old" "$proposal"
launch
open_path "$dir/monday.txt"
window "$SAVE_TITLE" && press Return
other_window "$window" && press Escape
window "$SAVE_TITLE" && type_text "other.txt" && press Return
window "$CAPTION" && press Return
finish
expect_status 0
expect_same "$proposal" "$work/old"
expect_converted "$dir/other.txt"

# The log itself as its destination: after GTK's own question about
# replacing a file, a question of ours says that it is the log being
# converted. Its default, No, shows the save dialog again and keeps the log;
# Sí replaces the log with its copy. Rows: case|keys at our question.
for row in "keep_the_log|Return" "replace_the_log|alt+s"; do
  IFS='|' read -r name key <<<"$row"
  start "$name"
  launch
  open_path "$dir/monday.txt"
  window "$SAVE_TITLE" && type_text "monday.txt" && press Return
  other_window "$window" && press Return  # GTK's question: replace
  window "$CAPTION" && shot question && press "$key"
  if [ "$name" = keep_the_log ]; then
    window "$SAVE_TITLE" && press Escape
    expect_no_window
    finish
    expect_status 0
    printf "$source_bytes" | cmp -s - "$dir/monday.txt" || fail "the log changed"
  else
    window "$CAPTION" && press Return
    finish
    expect_status 0
    expect_converted "$dir/monday.txt"
  fi
  expect_files "monday.txt|out|trace|"
done

# A destination that cannot be written (a socket): the error box, status 1.
start failing_destination
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$proposal"
launch
open_path "$dir/monday.txt"
window "$SAVE_TITLE" && press Return
other_window "$window" && press Return
window "$CAPTION" && shot error && press Escape
finish
expect_status 1
[ -S "$proposal" ] || fail "the socket was replaced"
expect_files "monday (albinated).txt|monday.txt|out|trace|"

# Cancel in each file dialog: status 0, nothing written, nothing traced.
for dialog in open save; do
  start "cancel_$dialog"
  launch
  if [ "$dialog" = save ]; then
    open_path "$dir/monday.txt"
    window "$SAVE_TITLE" && press Escape
  else
    # A file that does not exist is refused with a warning, and the dialog
    # comes back.
    open_path "$dir/missing.txt"
    other_window "$window" && shot refusal && press Return
    window "$OPEN_TITLE" && press Escape
  fi
  expect_no_window
  finish
  expect_status 0
  expect_files "monday.txt|out|trace|"
  [ -s "$dir/trace" ] && fail "traced without converting"
done

# A path longer than the dialog's buffer fails the open dialog: the run ends
# without a save dialog.
start open_path_too_long
deep="$dir"
for step in 1 2 3 4 5; do
  deep="$deep/$(printf 'd%.0s' $(seq 50))"
done
mkdir -p "$deep"
printf "$source_bytes" >"$deep/monday.txt"
launch
open_path "$deep/monday.txt"
expect_no_window
finish
expect_status 0
[ -e "$deep/monday (albinated).txt" ] && fail "converted a path that does not fit"

# The same for the save dialog: nothing is written.
start save_path_too_long
launch
open_path "$dir/monday.txt"
window "$SAVE_TITLE" && type_text "$(printf 'y%.0s' $(seq 240)).txt" && press Return
expect_no_window
finish
expect_status 0
expect_files "monday.txt|out|trace|"

# A conversion into a named pipe that is read slowly until the progress
# window has been seen lasts as long as that takes, however fast the
# machine: the window comes up while it runs and is gone before the message.
start progress_window
lines=1000000
line='\033[32mok\033[0m line of a long build log'
yes "$(printf "$line")" | head -n "$lines" >"$dir/monday.txt"
length=$(($(head -n 1 "$dir/monday.txt" | wc -c) - 1))
# Each line gains a white code in front, one behind its reset, and CR LF
# for LF; one more line of a white code alone follows the last line end.
expected=$((lines * (length + 12) + 7))
mkfifo "$proposal"
(
  exec 3<"$proposal"
  : >"$work/drained"
  for _ in $(seq 1200); do  # a block every tenth of a second: the log is read on slowly
    [ -e "$work/progress-seen" ] && break
    dd bs=64k count=1 iflag=fullblock status=none <&3 >>"$work/drained"
    sleep 0.1
  done
  cat <&3 >>"$work/drained"
) &
reader=$!
launch /dev/null  # a trace of this size is not kept
open_path "$dir/monday.txt"
window "$SAVE_TITLE" && press Return
other_window "$window" && press Return  # the pipe is there: write into it
if window=$(find_window "$PROGRESS_TITLE"); then
  # A window GTK maps but never gets to draw stays one flat colour; drawn,
  # its text and bar bring many. It is mapped before GTK draws it, later
  # still on a busy machine: the picture is taken again until it is drawn.
  colours=0
  while [ "$colours" -le 8 ] && titled "$PROGRESS_TITLE" >/dev/null; do
    sleep 0.3
    timeout 20 import -window "$window" "$shots/$current-progress.png" 2>/dev/null || continue
    colours=$(identify -format %k "$shots/$current-progress.png" 2>/dev/null || echo 0)
  done
  [ "$colours" -gt 8 ] || fail "the progress window is not drawn ($colours colours)"
  expect_centred
else
  fail "no window titled '$PROGRESS_TITLE' during the conversion"
fi
touch "$work/progress-seen"
if window=$(find_window_after_work "$CAPTION") && focus; then
  [ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name "^$PROGRESS_TITLE\$" 2>/dev/null)" ] ||
    fail "the progress window is still there beside the message"
  press Return
else
  fail "no window titled '$CAPTION' after the conversion"
fi
finish
expect_status 0
kill "$reader" 2>/dev/null
wait "$reader"
size=$(stat -c %s "$work/drained" 2>/dev/null || echo none)
[ "$size" = "$expected" ] || fail "the pipe got $size bytes, expected $expected"
expect_files "monday (albinated).txt|monday.txt|out|"
rm -f "$dir/monday.txt" "$proposal" "$work/drained" "$work/progress-seen"

end_cases "all GTK dialog cases passed; screenshots in $shots" "screenshots in $shots"
