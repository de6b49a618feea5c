#!/usr/bin/env bash
# Checks a Debian package of the program: its name and version, a Depends
# line that names GTK 3, what Debian's checker lintian finds in it (no
# errors), and its contents, unpacked (not installed) into a temporary folder.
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
# The newest changelog entry is the package's version: a new version needs
# its entry in data/debian/changelog.
head -n 1 < <(zcat "$root/usr/share/doc/albinate/changelog.gz" 2>/dev/null) |
  grep -qF "albinate ($version) " || fail "the changelog's newest entry is not version $version"
source "$repo/tests/linux/command_files.sh"
check_manual_page "$root/usr"
check_completion "$root/usr"
for binary in usr/bin/albinate usr/lib/albinate/albinate-gtk.so; do
  file "$root/$binary" | grep -q 'not stripped' && fail "$binary is not stripped"
done
# Every finding is shown; errors fail the check. The findings that stay are
# overridden in the package, each with its reason (data/debian/lintian-overrides).
findings=$(lintian --no-cfg --fail-on error "$deb" 2>&1)
status=$?
findings=$(grep -v '^running with root privileges' <<<"$findings")
[ -n "$findings" ] && printf 'lintian:\n%s\n' "$findings"
[ "$status" -eq 0 ] || fail "lintian finds errors (status $status)"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package holds the program, its desktop entry and its icons; Depends: $depends"
