# What a command brings along on Debian, checked below ROOT (an install
# prefix): the manual page and the bash completion. Source it, then call
#   check_manual_page ROOT
#   check_completion ROOT
# Both compare with what ROOT/bin/albinate --help lists. Need $repo and a
# fail function.

# The options ROOT/bin/albinate --help lists, one a line: every word that
# starts with a dash in front of an option's description, without a value
# ("-o, --output=ARCHIVO" gives -o and --output).
help_options() {
  "$1/bin/albinate" --help | sed -nE 's/^ {1,10}(-[^ ].*)$/\1/p' | sed -E 's/  .*//; s/,/ /g' |
    tr ' ' '\n' | sed -nE 's/^(--?[^=[]*).*/\1/p'
}

check_manual_page() {
  local root=$1 page=$1/share/man/man1/albinate.1.gz text warnings option count=0
  if [ ! -f "$page" ]; then
    fail "no manual page in $root/share/man/man1"
    return
  fi
  warnings=$(mktemp)
  # Wide lines, so that no option is broken at a line end.
  text=$(LC_ALL=C.UTF-8 MANWIDTH=250 man --warnings -l "$page" 2>"$warnings")
  [ -s "$warnings" ] && fail "man warns about the page: $(head -n 3 "$warnings")"
  rm -f "$warnings"
  for heading in NOMBRE SINOPSIS DESCRIPCIÓN "ESTADO DE SALIDA" EJEMPLOS; do
    grep -qx "$heading" <<<"$text" || fail "the manual page has no $heading section"
  done
  # Every example takes one form, the page's own and --help's alike: what
  # it does, then its command behind "$ ".
  while read -r command; do
    fail "the manual page shows the example '$command' without '\$ '"
  done < <(sed -n '/^EJEMPLOS$/,/^[^ ]/p' <<<"$text" | grep -E '^ +(albinate|ALBINATE_)')
  # Each example of --help is a paragraph of its own: its command stands
  # alone on its line.
  while read -r command; do
    sed 's/^ *//' <<<"$text" | grep -qxF -- "\$ $command" ||
      fail "the manual page does not show the example '$command' on a line of its own"
  done < <("$root/bin/albinate" --help | sed -n '/^Ejemplos:$/,/^$/p' | sed -nE 's/^  ([^# ].*)$/\1/p')
  while read -r option; do
    count=$((count + 1))
    grep -qE -- "(^|[^-[:alnum:]])$option([^-[:alnum:]]|\$)" <<<"$text" ||
      fail "the manual page does not list $option"
  done < <(help_options "$root")
  [ "$count" -gt 0 ] || fail "found no option in --help"
}

check_completion() {
  local root=$1 file=$1/share/bash-completion/completions/albinate
  if [ ! -f "$file" ]; then
    fail "no bash completion in $root/share/bash-completion/completions"
    return
  fi
  local said
  said=$(bash "$repo/tests/linux/completion.bash" "$file" "$root/bin" \
    "$(help_options "$root" | grep -E '^--.' | tr '\n' ' ')" 2>&1) ||
    fail "completion: $said"
}
