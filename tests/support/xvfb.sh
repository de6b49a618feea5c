# A virtual X display of the test's own, for the tests that drive windows.
# Source it, then: start_display LOG_FOLDER [WIDTHxHEIGHTxDEPTH]
# Starts Xvfb on a free display number (it picks one itself), exports
# DISPLAY and sets xvfb_pid, which the caller kills when done. Returns 1,
# with Xvfb's own words, when no display comes up. The server never resets:
# by default it does whenever its last client leaves, and a program that
# connects just then loses its display and ends.
start_display() {
  local logs=$1 screen=${2:-1024x768x24} tries=0
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$logs/display" 2>"$logs/xvfb.log" &
  xvfb_pid=$!
  until [ -s "$logs/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start:"
      cat "$logs/xvfb.log"
      return 1
    fi
    sleep 0.1
  done
  DISPLAY=":$(cat "$logs/display")"
  export DISPLAY
}
