#!/usr/bin/env bash
# Checks the Windows zip that scripts/package makes from a build:
#   check_zip.sh BUILD PACKAGES
# BUILD is the build folder (build/win32), PACKAGES where the zip went
# (build/packages). The zip, named albinate-VERSION-win32.zip after the
# build's version (win64 for a 64-bit build), must hold exactly the build's
# albinate.exe and albinate.com, byte for byte: the GUI program and its
# console twin, each made as shipped for the build's width and carrying that
# version; and the guide LEEME.txt: UTF-8 with CR LF line ends, so that
# Notepad shows it. Then the cases of tests/wine/console.sh run on the
# zip's own files under Wine, unless this kernel cannot run them.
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
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
bits=${name##*-win}
[ "$name" = "albinate-$version-win$bits" ] && { [ "$bits" = 32 ] || [ "$bits" = 64 ]; } ||
  { echo "check_zip: $build packs '$name', not albinate-$version-win32 or -win64" >&2; exit 1; }
zip=$packages/$name.zip
[ -f "$zip" ] || { echo "check_zip: no $zip" >&2; exit 1; }

listing=$(unzip -Z1 "$zip" | sort | tr '\n' '|')
[ "$listing" = "LEEME.txt|albinate.com|albinate.exe|" ] || fail "$zip holds '$listing'"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/zip"

for program in albinate.exe albinate.com; do
  file=$work/zip/$program
  [ -f "$file" ] || continue
  cmp -s "$file" "$build/$program" || fail "its $program is not the one in $build"
  "$here/check_exe.sh" "$bits" "$file" >/dev/null || fail "its $program is not made as shipped"
  # The version resource holds its strings in UTF-16.
  strings -e l "$file" | grep -qxF "$version" || fail "its $program does not carry version $version"
done

guide=$work/zip/LEEME.txt
if [ -f "$guide" ]; then
  iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null 2>&1 || fail "LEEME.txt is not UTF-8"
  lines=$(wc -l <"$guide")
  if [ "$lines" -eq 0 ] || [ "$(grep -c $'\r$' "$guide")" -ne "$lines" ]; then
    fail "LEEME.txt does not end every line with CR LF"
  fi
fi

status=0
bash "$here/../wine/console.sh" "$work/zip" "$work/console" || status=$?
case $status in
  0) ;;
  77) echo "check_zip: NOTE: the zip's programs were not run under Wine here" ;;
  *) fail "its programs fail their cases under Wine" ;;
esac

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "check_zip: $zip: albinate.exe and albinate.com $version as built, and its guide"
