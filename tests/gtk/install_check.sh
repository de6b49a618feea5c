#!/usr/bin/env bash
# Installs a build into a temporary prefix with `cmake --install` and checks
# what a desktop needs: the program and its GTK module, a valid desktop
# entry, and the icon in every size it is drawn in; and what a command
# needs: its manual page and bash completion.
# Usage: install_check.sh BUILD_FOLDER
set -u
build=$(realpath "$1")
repo=$(realpath "$(dirname "$0")/../..")
prefix=$(mktemp -d /tmp/albinate-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
source "$repo/tests/gtk/desktop_files.sh"
check_desktop_files "$prefix"
source "$repo/tests/linux/command_files.sh"
check_manual_page "$prefix"
check_completion "$prefix"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the installed tree holds the program, its module, desktop entry, icons, manual page and completion"
