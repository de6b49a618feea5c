# The table of command lines in the modes for scripts whose outcome is the
# same on Linux and on Windows, and the loop that runs a table of them.
# Source it after cases.sh, with $work set to an existing folder. The script
# defines run_program STDIN ARGS...: runs the program in $dir with standard
# input from the file STDIN, standard output into $work/stdout and standard
# error into $work/stderr, and returns its status.

printf "$source_bytes" >"$work/source"
printf "$converted_bytes" >"$work/converted"
printf "$trace_bytes" >"$work/trace"
printf 'a\033[0m\r\nb\032c\n' >"$work/ctrl_z"  # the log ends at the Ctrl-Z
printf '\033[37ma\033[0m\033[37m\r\n\033[37mb\r\n' >"$work/ctrl_z_converted"
# A line redrawn in place, and its copy with --collapse: only what the
# terminal last showed, the colours the line left at its end kept.
printf 'abc\rX\033[0m\r\n' >"$work/redraw"
printf '\033[37mXbc\033[0m\033[37m\r\n\033[37m\r\n' >"$work/redraw_converted"
# Recorded progress logs and their copies with --collapse, the same on
# both systems: wide characters, colours across a redraw, lines left alone,
# bars that climb back over their lines.
recorded="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cp "$recorded/fixtures/redraws.80x24.collapsed" "$work/redraws_converted"
cp "$recorded/fixtures/git-clone.100x30.collapsed" "$work/clone_converted"
cp "$recorded/fixtures/bars.80x24.collapsed" "$work/bars_converted"

OPEN="No se pudo abrir el log"
SAVE="No se pudo guardar el log convertido"
USAGE="prueba 'albinate --help'"
CLASH="ya la ha escrito otro log de esta orden; no se reemplaza"

# Each case runs in a fresh folder holding monday.txt. Columns:
#   name | preparation, run there by bash | standard input: a file of
#   $work, or empty | status | standard output: "converted" or empty | one
#   line on standard error containing this, or empty for none | the folder
#   afterwards, comma separated, in sorted order ("*" after a name: holds
#   the converted log, "=old": still "old", "=X": holds $work/X_converted) |
#   arguments, as the shell reads them
SHARED_CASES=(
  "output|||0|||monday.txt,out.txt*|-o out.txt monday.txt"
  "output_long|||0|||monday.txt,out.txt*|--output=out.txt monday.txt"
  "output_long_apart|||0|||monday.txt,out.txt*|--output out.txt monday.txt"
  "output_joined|||0|||monday.txt,out.txt*|monday.txt -oout.txt"
  "output_replaces|echo old >out.txt||0|||monday.txt,out.txt*|-o out.txt monday.txt"
  "output_is_the_log|||0|||monday.txt*|-o monday.txt monday.txt"
  "output_to_stdout|||0|converted||monday.txt|-o - monday.txt"
  "input_to_stdout||source|0|converted||monday.txt|-"
  "input_to_file||source|0|||monday.txt,out.txt*|- -o out.txt"
  "input_verbose||source|0|converted|- -> -: 17 bytes leídos, 3 líneas, 1 reset seguido de blanco|monday.txt|-v -"
  "input_to_file_verbose||source|0||- -> out.txt: 17 bytes leídos, 3 líneas, 1 reset seguido|monday.txt,out.txt*|-v -o out.txt -"
  "input_ctrl_z||ctrl_z|0||El log terminaba en un Ctrl-Z (byte 8); lo que seguía |monday.txt,out.txt=ctrl_z|- -o out.txt"
  "double_dash_names_a_file|cp monday.txt ./-|ctrl_z|0|||-,monday.txt,out.txt*|-o out.txt -- -"
  "batch|||0|||monday (albinated).txt*,monday.txt|--batch monday.txt"
  "batch_verbose|||0||albinate: monday.txt -> monday (albinated).txt: 17 bytes leídos|monday (albinated).txt*,monday.txt|-v --batch monday.txt"
  "batch_several|cp monday.txt 'otro día.v2.log'||0|||monday (albinated).txt*,monday.txt,otro día (albinated).txt*,otro día.v2.log|-b monday.txt 'otro día.v2.log'"
  "batch_replaces|echo old >'monday (albinated).txt'||0|||monday (albinated).txt*,monday.txt|-b monday.txt"
  "batch_no_clobber|echo old >'monday (albinated).txt'||0||ya existe|monday (albinated).txt=old,monday.txt|-b -n monday.txt"
  "batch_to|mkdir subir||0|||monday.txt,subir,subir/monday (albinated).txt*|--batch --to subir monday.txt"
  "batch_to_joined|mkdir subir||0|||monday.txt,subir,subir/monday (albinated).txt*|-bnt subir/ monday.txt"
  "batch_named_dash|cp monday.txt ./-||0|||-,- (albinated).txt*,monday.txt|-b -- -"
  "batch_folder_with_a_dot|mkdir x.y && cp monday.txt x.y/a.log && cp monday.txt x.y/b.log||0|||monday (albinated).txt*,monday.txt,x.y,x.y/a (albinated).txt*,x.y/a.log,x.y/b (albinated).txt*,x.y/b.log|-b x.y/a.log x.y/b.log monday.txt"
  "batch_hidden_folder|mkdir .oculta && cp monday.txt .oculta/build.log||0|||.oculta,.oculta/build (albinated).txt*,.oculta/build.log,monday.txt|-b .oculta/build.log"
  "batch_leading_dot|cp monday.txt .punto.log||0|||.punto (albinated).txt*,.punto.log,monday.txt|-b .punto.log"
  "batch_two_dots|cp monday.txt a.b.log||0|||a (albinated).txt*,a.b.log,monday.txt|-b a.b.log"
  "batch_no_clobber_after_a_clash|cp monday.txt a.log && cp $work/ctrl_z a.txt||1||a.txt: su copia «|a (albinated).txt*,a.log,a.txt,monday.txt|-b -n a.log a.txt"
  "batch_same_name_before_the_dot|cp $work/ctrl_z monday.log||1||monday.log: su copia «|monday (albinated).txt*,monday.log,monday.txt|-b monday.txt monday.log"
  "batch_to_same_file_names|mkdir uno dos subir && cp monday.txt uno/a.log && cp $work/ctrl_z dos/a.log||1||dos/a.log: su copia «|dos,dos/a.log,monday.txt,subir,subir/a (albinated).txt*,uno,uno/a.log|-b --to subir uno/a.log dos/a.log"
  "batch_same_log_twice|||1||./monday.txt: su copia «|monday (albinated).txt*,monday.txt|-b monday.txt ./monday.txt"
  "batch_to_missing_folders|||0|||monday.txt,up,up/load,up/load/monday (albinated).txt*|-b --to up/load monday.txt"
  "batch_one_missing|||1||missing.txt: $OPEN: |monday (albinated).txt*,monday.txt|-b missing.txt monday.txt"
  "output_missing_log|||1||missing.txt: $OPEN: |monday.txt|-o out.txt missing.txt"
  "output_missing_log_with_a_line_feed|||1||albinate: 'miss'\$'\\n''ing.txt': $OPEN: |monday.txt|-o out.txt \$'miss\\ning.txt'"
  "trace_unwritable_with_a_line_feed|||1||albinate: 'no'\$'\\n''where/t.txt': no se pudo abrir la traza: |monday.txt|--trace=\$'no\\nwhere/t.txt' -o out.txt monday.txt"
  "unknown_option_with_a_line_feed|||2||opción no válida '--no'\$'\\n''pe';|monday.txt|\$'--no\\npe' monday.txt"
  "output_into_missing_folder|||1||monday.txt: $SAVE: |monday.txt|-o nowhere/out.txt monday.txt"
  "trace_unwritable|||1||nowhere/trace.txt: no se pudo abrir la traza: |monday.txt|--trace=nowhere/trace.txt -o out.txt monday.txt"
  "trace_is_the_log|||2||la traza no puede ir a 'monday.txt', que es el LOG 'monday.txt'; $USAGE|monday.txt|--trace=monday.txt -o out.txt monday.txt"
  "trace_is_the_log_in_batch|cp monday.txt b.log||2||que es el LOG 'b.log'|b.log,monday.txt|-b --trace=./b.log monday.txt b.log"
  "trace_is_the_log_with_dialogs|||2||que es el LOG 'monday.txt'|monday.txt|--trace=monday.txt monday.txt"
  "trace_is_the_destination|||2||la traza no puede ir a './out.txt', que es el destino de la copia|monday.txt|--trace=./out.txt -o out.txt monday.txt"
  "trace_is_the_old_destination|echo old >out.txt||2||que es el destino de la copia|monday.txt,out.txt=old|--trace=out.txt -o ./out.txt monday.txt"
  "trace_is_a_batch_copy|echo old >'monday (albinated).txt'||2||que es el destino de la copia|monday (albinated).txt=old,monday.txt|--trace='monday (albinated).txt' -b monday.txt"
  "trace_is_a_copy_in_the_folder|mkdir subir||2||que es el destino de la copia|monday.txt,subir|--trace='subir/monday (albinated).txt' -b --to subir monday.txt"
  "trace_bare_then_the_log||source|2||'-' (la entrada estándar) no puede ir con otros LOG|monday.txt|- --trace monday.txt"
  "unknown_option|||2||'--nope'; $USAGE|monday.txt|--nope -o out.txt monday.txt"
  "output_two_logs|cp monday.txt tuesday.txt||2||'-o' admite un solo LOG|monday.txt,tuesday.txt|-o out.txt monday.txt tuesday.txt"
  "output_no_log|||2||'-o' necesita un LOG|monday.txt|-o monday.txt"
  "output_no_value|||2||la opción '-o' necesita un argumento;|monday.txt|monday.txt -o"
  "output_long_no_value|||2||la opción '--output' necesita un argumento;|monday.txt|monday.txt --output"
  "output_abbreviated|||0|||monday.txt,out.txt*|--out=out.txt monday.txt"
  "output_abbreviated_apart|||0|||monday.txt,out.txt*|monday.txt --outp out.txt"
  "verbose_abbreviated|||0||monday.txt -> out.txt: 17 bytes leídos|monday.txt,out.txt*|--verb -o out.txt monday.txt"
  "collapse_output|cp $work/redraw r.log||0|||monday.txt,out.txt=redraw,r.log|--collapse -o out.txt r.log"
  "collapse_input_verbose||redraw|0||- -> out.txt: 11 bytes leídos, 2 líneas, 1 reset seguido de blanco, 1 línea plegada (2 bytes ahorrados)|monday.txt,out.txt=redraw|-v --collapse -o out.txt -"
  "collapse_twice||redraw|0|||monday.txt,out.txt=redraw|--collapse - --collapse -o out.txt"
  "collapse_batch|cp $work/redraw r.log||0|||monday.txt,r (albinated).txt=redraw,r.log|--batch r.log --collapse"
  "collapse_with_all_resets|cp $work/redraw r.log||0|||monday.txt,out.txt=redraw,r.log|--all-resets --coll -o out.txt r.log"
  "collapse_without_redraws|||0|||monday.txt,out.txt*|-o out.txt monday.txt --collapse"
  "collapse_recorded|cp '$recorded/terminal/fixtures/redraws.80x24.log' r.log||0|||monday.txt,out.txt=redraws,r.log|--collapse -o out.txt r.log"
  "collapse_recorded_clone|cp '$recorded/terminal/fixtures/git-clone.100x30.log' g.log||0|||g (albinated).txt=clone,g.log,monday.txt|--collapse -b g.log"
  "collapse_recorded_bars|cp '$recorded/terminal/fixtures/bars.80x24.log' b.log||0|||b (albinated).txt=bars,b.log,monday.txt|--collapse -b b.log"
  "collapse_with_value|||2||la opción '--collapse' no admite argumento;|monday.txt|--collapse=yes -o out.txt monday.txt"
  "batch_abbreviated_with_value|||2||la opción '--batch' no admite argumento;|monday.txt|--bat=yes monday.txt"
  "ambiguous_abbreviation|mkdir subir||2||la opción '--t' es ambigua; posibilidades: '--to' '--trace';|monday.txt,subir|-b --t=subir monday.txt"
  "unknown_in_a_cluster|||2||opción no válida '-x';|monday.txt|-bx monday.txt"
  "unknown_with_a_value|||2||opción no válida '--nope';|monday.txt|--nope=out.txt monday.txt"
  "unknown_without_a_name|||2||opción no válida '--=out.txt';|monday.txt|--=out.txt monday.txt"
  "output_empty_value|||2||no puede estar vac|monday.txt|-o '' monday.txt"
  "output_twice|||2||la opción '-o' se ha dado más de una vez|monday.txt|-o a.txt -o b.txt monday.txt"
  "batch_and_output|||2||'-b' y '-o' no pueden ir juntas|monday.txt|-b -o out.txt monday.txt"
  "batch_and_output_long|||2||'--batch' y '--output' no pueden ir juntas|monday.txt|--output=out.txt --batch monday.txt"
  "batch_no_log|||2||'--batch' necesita al menos un LOG|monday.txt|--batch"
  "batch_input||source|2||'-b' no admite '-'|monday.txt|-b -"
  "input_and_a_log||source|2||no puede ir con otros LOG|monday.txt|- monday.txt"
  "no_clobber_alone|||2||: '-n' solo vale con '--batch';|monday.txt|-n -o out.txt monday.txt"
  "no_clobber_alone_long|||2||: '--no-clobber' solo vale con '--batch';|monday.txt|--no-clob monday.txt"
  "to_alone|mkdir subir||2||: '--to' solo vale con '--batch';|monday.txt,subir|--to subir monday.txt"
  "to_and_no_clobber_alone|mkdir subir||2||: '-t' y '-n' solo valen con '--batch';|monday.txt,subir|-n -t subir monday.txt"
  "verbose_with_dialogs|||2||: '-v' solo vale con '--output', '--batch' o '-';|monday.txt|-v monday.txt"
  "output_twice_mixed|||2||la opción '--output' se ha dado más de una vez|monday.txt|-o a.txt --output=b.txt monday.txt"
  "switch_with_value|||2||no admite argumento|monday.txt|--batch=yes monday.txt"
)

# listing: the files and folders under $dir, sorted, each followed by "|".
listing() { (cd "$dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' '|'); }

# check_files WANTED: the folder afterwards, as the table's column says.
check_files() {
  local wanted=$1 plain="" entry
  local -a entries
  IFS=',' read -ra entries <<<"$wanted"
  for entry in "${entries[@]}"; do
    case $entry in
      *\*) plain+="${entry%\*}|"
           cmp -s "$dir/${entry%\*}" "$work/converted" || fail "${entry%\*} is not the converted log" ;;
      *=old) plain+="${entry%=old}|"
             [ "$(cat "$dir/${entry%=old}")" = old ] || fail "${entry%=old} changed" ;;
      *=*) plain+="${entry%%=*}|"
           cmp -s "$dir/${entry%%=*}" "$work/${entry#*=}_converted" || fail "${entry%%=*} is not ${entry#*=} converted" ;;
      *) plain+="$entry|" ;;
    esac
  done
  [ "$(listing)" = "$plain" ] || fail "folder holds '$(listing)', expected '$plain'"
  [ "$wanted" = "${wanted/monday.txt\*/}" ] && ! cmp -s "$dir/monday.txt" "$work/source" &&
    fail "the log changed"
}

# check_output STDOUT STDERR: what the run wrote, as the table's columns say.
check_output() {
  if [ "$1" = converted ]; then
    cmp -s "$work/stdout" "$work/converted" || fail "standard output is not the converted log"
  else
    [ ! -s "$work/stdout" ] || fail "wrote on standard output: $(head -c 200 "$work/stdout")"
  fi
  if [ -n "$2" ]; then
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "not one line on standard error: $(cat "$work/stderr")"
    grep -qF -- "$2" "$work/stderr" || fail "standard error lacks '$2': $(cat "$work/stderr")"
    grep -q '^albinate: ' "$work/stderr" || fail "the line does not start with the program's name"
  else
    [ ! -s "$work/stderr" ] || fail "wrote on standard error: $(cat "$work/stderr")"
  fi
}

# run_rows ROW...: runs each row of a table in $work/cases/NAME, and keeps
# what it wrote on standard error in $work/cases/NAME.err.
run_rows() {
  local row name prepare input wanted_status stdout stderr files arguments stdin
  local -a args
  for row in "$@"; do
    IFS='|' read -r name prepare input wanted_status stdout stderr files arguments <<<"$row"
    current=$name
    dir="$work/cases/$name"
    mkdir -p "$dir"
    cp "$work/source" "$dir/monday.txt"
    (cd "$dir" && eval "$prepare")
    eval "args=($arguments)"
    stdin=/dev/null
    [ -z "$input" ] || stdin="$work/$input"
    run_program "$stdin" "${args[@]}"
    status=$?
    [ "$status" = "$wanted_status" ] ||
      fail "status $status, expected $wanted_status: $(head -c 300 "$work/stderr")"
    check_output "$stdout" "$stderr"
    cp "$work/stderr" "$dir.err"
    check_files "$files"
  done
}
