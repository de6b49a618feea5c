# check_desktop_files ROOT: checks, below ROOT (an install prefix), the
# program and the GTK module it finds from there, the desktop entry (valid,
# with the keys menus and file managers use, and its action that puts white
# back after every reset) and
# every icon size drawn in data/icons, plus the scalable SVG. Needs $repo and
# a fail function.
check_desktop_files() {
  local root=$1 entry=$1/share/applications/albinate.desktop png size said
  [ -x "$root/bin/albinate" ] || fail "no program in $root/bin"
  [ -f "$root/lib/albinate/albinate-gtk.so" ] || fail "no GTK module in $root/lib/albinate"
  # With GTK forced and no display, a program that found its module says
  # the display is missing, not the module.
  said=$(env -u WAYLAND_DISPLAY ALBINATE_DIALOGS=gtk DISPLAY=:none ASAN_OPTIONS=detect_leaks=0 \
    "$root/bin/albinate" </dev/null 2>&1)
  grep -qF "no se pudo abrir la pantalla" <<<"$said" ||
    fail "the installed program does not open its GTK module: $said"
  if [ -f "$entry" ]; then
    desktop-file-validate "$entry" || fail "the desktop entry is not valid"
    for line in "Exec=albinate %F" "Terminal=false" "Icon=albinate" \
                "MimeType=text/plain;text/x-log;" "Categories=Utility;" \
                "Actions=all-resets;" "[Desktop Action all-resets]" \
                "Name=Convertir devolviendo el blanco tras cualquier reinicio" \
                "Exec=albinate --all-resets %F"; do
      grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
    done
  else
    fail "no desktop entry"
  fi
  for png in "$repo"/data/icons/hicolor/*/apps/albinate.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    cmp -s "$png" "$root/share/icons/hicolor/$size/apps/albinate.png" ||
      fail "icon $size missing or different"
  done
  cmp -s "$repo/data/albinate.svg" "$root/share/icons/hicolor/scalable/apps/albinate.svg" ||
    fail "scalable icon missing or different"
}
