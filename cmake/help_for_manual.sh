#!/bin/sh
# Gives help2man the program's answer to --help and --version, reshaped
# where help2man would misread it: the synopsis behind "Uso:" (help2man's
# Spanish spells it "Modo de empleo:"), each example a paragraph of its own
# (the comment as text, the command in constant width), and the exit status
# a section of its own.
# Usage: help_for_manual.sh PROGRAM ARGUMENT...
program=$1
shift
"$program" "$@" | awk '
NR == 1 { sub(/^Uso:/, "Modo de empleo:") }
/^Ejemplos:$/ { examples = 1; print; next }
/^[^ ].*:$/ && examples { examples = 0 }
/^Estado de salida:$/ { print "*Estado de salida*"; next }
examples && /^  # / { sub(/^  # /, ""); print (comment ? "" : "\n") $0; comment = 1; next }
examples && /^  [^ ]/ { print (comment ? "\n" : "") "  $ " substr($0, 3); comment = 0; next }
{ print }'
