#!/usr/bin/env bash
# Checks a Debian package of the program: its name and version, a Depends
# line that names GTK 3, and its contents, unpacked (not installed) into a
# temporary folder.
# Usage: package_check.sh PATH/TO/albinate_VERSION_ARCH.deb VERSION
set -u
deb=$(realpath "$1")
version=$2
repo=$(realpath "$(dirname "$0")/../..")
root=$(mktemp -d /tmp/albinate-deb-XXXXXX)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ "$(dpkg-deb -f "$deb" Package)" = albinate ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
grep -qE '(^|, )libgtk-3-0( |,|$)' <<<"$depends" || fail "Depends lacks libgtk-3-0: $depends"
grep -qE '(^|, )libc6( |,|$)' <<<"$depends" || fail "Depends lacks libc6: $depends"
dpkg-deb -x "$deb" "$root" || fail "cannot unpack"
source "$repo/tests/gtk/desktop_files.sh"
check_desktop_files "$root/usr"
file "$root/usr/bin/albinate" | grep -q 'not stripped' && fail "the program is not stripped"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package holds the program, its desktop entry and its icons; Depends: $depends"
