#!/usr/bin/env bash
# Checks how a Windows build of the program is made: check_exe.sh 32|64 PROGRAM
#
# The 32-bit build is the one users run; the 64-bit one keeps the code honest
# about pointer sizes. PROGRAM is albinate.exe, a GUI program that borrows its
# caller's console (AttachConsole) to speak, or albinate.com, its console
# twin, which has a console from the start and never attaches one. Either
# must be an executable of its kind that imports from system DLLs only, and from those only what it calls: COMCTL32
# by ordinal 17 (InitCommonControls), the two file dialogs from COMDLG32,
# MessageBoxA from USER32, and for the progress window the window, message
# and font calls of USER32 and GDI32 listed below; KERNEL32 and the C runtime
# (msvcrt.dll) are free. Its icon, manifest and version are built in.
set -euo pipefail

bits=$1
exe=$2
case "$bits" in
  32) format=pei-i386 magic='010b[[:space:]]+\(PE32\)' ;;
  64) format=pei-x86-64 magic='020b[[:space:]]+\(PE32\+\)' ;;
  *) echo "usage: check_exe.sh 32|64 PROGRAM" >&2; exit 2 ;;
esac
case "$exe" in
  *.exe) subsystem='00000002[[:space:]]+\(Windows GUI\)' kind=GUI attaches=yes ;;
  *.com) subsystem='00000003[[:space:]]+\(Windows CUI\)' kind=console attaches=no ;;
  *) echo "check_exe.sh: $exe is neither an .exe nor a .com" >&2; exit 2 ;;
esac
objdump=x86_64-w64-mingw32-objdump  # reads 32-bit programs too
failures=0

fail() {
  echo "check_exe: $exe: $*" >&2
  failures=$((failures + 1))
}

if ! headers=$("$objdump" -p "$exe" 2>&1); then
  fail "objdump cannot read it: $headers"
  exit 1
fi
grep -q "file format $format\$" <<<"$headers" || fail "not $format"
grep -Eq "^Magic[[:space:]]+$magic\$" <<<"$headers" || fail "not a $bits-bit PE header"
grep -Eq "^Subsystem[[:space:]]+$subsystem\$" <<<"$headers" || fail "not the Windows $kind subsystem"

# Every import as DLL:function, or DLL:#ordinal for an import by ordinal,
# whose thunk is the ordinal with the top bit set.
imports=$(awk '
  function hex(digits,  i, n) {
    n = 0
    for (i = 1; i <= length(digits); i++) {
      n = n * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
    }
    return n
  }
  /^The Import Tables/ { in_imports = 1; next }
  /^The Export Tables|^PE File Base Relocations|^The \.rsrc/ { in_imports = 0 }
  in_imports && /DLL Name:/ { dll = toupper($3); next }
  in_imports && dll != "" && /^\t[0-9a-f]+\t/ {
    if ($3 == "<none>") print dll ":#" hex(substr($1, 2)); else print dll ":" $3
  }' <<<"$headers")
[ -n "$imports" ] || fail "no imports found: is this a PE file?"

while IFS= read -r import; do
  case "$import" in
    KERNEL32.DLL:* | MSVCRT.DLL:*) ;;
    COMCTL32.DLL:#17 | COMDLG32.DLL:GetOpenFileNameA | COMDLG32.DLL:GetSaveFileNameA) ;;
    USER32.DLL:MessageBoxA) ;;
    USER32.DLL:AdjustWindowRectEx | USER32.DLL:CreateWindowExA | USER32.DLL:DefWindowProcA) ;;
    USER32.DLL:DestroyWindow | USER32.DLL:DispatchMessageA | USER32.DLL:GetDC) ;;
    USER32.DLL:GetSystemMetrics | USER32.DLL:LoadCursorA | USER32.DLL:PeekMessageA) ;;
    USER32.DLL:RegisterClassExA | USER32.DLL:ReleaseDC | USER32.DLL:SendMessageA) ;;
    USER32.DLL:ShowWindow | USER32.DLL:SystemParametersInfoA | USER32.DLL:TranslateMessage) ;;
    USER32.DLL:UpdateWindow) ;;
    GDI32.DLL:CreateFontIndirectA | GDI32.DLL:DeleteObject | GDI32.DLL:GetDeviceCaps) ;;
    *) fail "imports $import, which is not allowed" ;;
  esac
done <<<"$imports"

if [ "$attaches" = yes ]; then
  grep -qx KERNEL32.DLL:AttachConsole <<<"$imports" || fail "does not import AttachConsole"
elif grep -qx KERNEL32.DLL:AttachConsole <<<"$imports"; then
  fail "imports AttachConsole, which a console program never needs"
fi

for needed in COMCTL32.DLL:#17 COMDLG32.DLL:GetOpenFileNameA COMDLG32.DLL:GetSaveFileNameA \
  USER32.DLL:MessageBoxA; do
  grep -qx "$needed" <<<"$imports" || fail "does not import $needed"
done

# Resource types 0x10 (version) and 0x18 (manifest), and what the manifest asks.
resource_types=$(sed -n '/^The \.rsrc Resource Directory section/,$p' <<<"$headers" |
  awk '/^0[0-9a-f][0-9a-f]   Entry: ID:/ { print $4 }')
grep -qx '0x000010,' <<<"$resource_types" || fail "no version resource"
grep -qx '0x000018,' <<<"$resource_types" || fail "no manifest resource"
# The version resource names the program's own file, in UTF-16.
strings -e l "$exe" | grep -qxF "$(basename "$exe")" ||
  fail "its version resource does not name it $(basename "$exe")"
for setting in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
  '>PerMonitorV2, PerMonitor<' '>UTF-8</activeCodePage>'; do
  grep -qaF "$setting" "$exe" || fail "manifest lacks $setting"
done

# The icon: Explorer and the taskbar show a program's first group icon, which
# must be ours, data/albinate.ico, every image of it. wrestool (icoutils)
# rebuilds an .ico from the group and its images, with some padding after.
icon=$(dirname "$(realpath "$0")")/../../data/albinate.ico
first_group=$(wrestool -l --type=14 "$exe" 2>/dev/null | head -n 1)
if [[ $first_group != "--type=14 --name=1 "* ]]; then
  fail "its first group icon is not ID 1: '$first_group'"
elif ! wrestool -x --type=14 --name=1 "$exe" | cmp -s -n "$(stat -c %s "$icon")" - "$icon"; then
  fail "its icon is not data/albinate.ico"
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "check_exe: $exe: $bits-bit $kind program; imports, icon and other resources as expected"
