# What the Wine scripts that need no display share: the loader that suits a
# program, and a Wine prefix of the script's own. Source it after setting
# $work.

WINESERVER=/usr/lib/wine/wineserver

# use_loader_for PROGRAM: sets WINE to the loader that runs PROGRAM,
# /usr/lib/wine/wine64 for a 64-bit one and /usr/lib/wine/wine for a 32-bit
# one. Exits 77 (skipped) when that loader is missing or this kernel cannot
# run it.
use_loader_for() {
  case $(file -b "$1") in
    *x86-64*) WINE=/usr/lib/wine/wine64 ;;
    *)
      WINE=/usr/lib/wine/wine
      "$(dirname "${BASH_SOURCE[0]}")/../windows/runs-32bit.sh" ||
        { echo "this kernel runs no 32-bit program: skipped"; exit 77; }
      ;;
  esac
  [ -x "$WINE" ] || { echo "no $WINE: skipped"; exit 77; }
}

# make_prefix: a fresh Wine prefix in $work/prefix, made ready and removed
# with its server when the script ends. Nothing run in it may need a display.
make_prefix() {
  export WINEPREFIX="$work/prefix"
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap '"$WINESERVER" -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
  mkdir "$WINEPREFIX"
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  WINEDEBUG=-all timeout 300 "$WINE" wineboot -i >"$work/wineboot.log" 2>&1 ||
    { echo "wineboot failed; see $work/wineboot.log"; exit 2; }
}
