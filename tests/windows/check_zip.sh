#!/usr/bin/env bash
# Checks the Windows zip that scripts/package makes from a build:
#   check_zip.sh BUILD PACKAGES
# BUILD is the build folder (build/win32), PACKAGES where the zip went
# (build/packages). The zip, named albinate-VERSION-win32.zip after the
# build's version, must hold exactly the build's albinate.exe, byte for
# byte, which must be a 32-bit GUI program carrying that version, and the
# guide LEEME.txt: UTF-8 with CR LF line ends, so that Notepad shows it.
set -euo pipefail

build=$1
packages=$2
here=$(dirname "$(realpath "$0")")
failures=0
fail() {
  echo "check_zip: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || { echo "check_zip: no package version in $build" >&2; exit 1; }
zip=$packages/albinate-$version-win32.zip
[ -f "$zip" ] || { echo "check_zip: no $zip" >&2; exit 1; }

listing=$(unzip -Z1 "$zip" | sort | tr '\n' '|')
[ "$listing" = "LEEME.txt|albinate.exe|" ] || fail "$zip holds '$listing'"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"

exe=$work/albinate.exe
if [ -f "$exe" ]; then
  cmp -s "$exe" "$build/albinate.exe" || fail "its albinate.exe is not the one in $build"
  "$here/check_exe.sh" 32 "$exe" >/dev/null || fail "its albinate.exe is not made as shipped"
  # The version resource holds its strings in UTF-16.
  strings -e l "$exe" | grep -qxF "$version" || fail "its albinate.exe does not carry version $version"
fi

guide=$work/LEEME.txt
if [ -f "$guide" ]; then
  iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null 2>&1 || fail "LEEME.txt is not UTF-8"
  lines=$(wc -l <"$guide")
  if [ "$lines" -eq 0 ] || [ "$(grep -c $'\r$' "$guide")" -ne "$lines" ]; then
    fail "LEEME.txt does not end every line with CR LF"
  fi
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "check_zip: $zip: albinate.exe $version as built, and its guide"
