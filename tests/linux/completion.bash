# Completes albinate's command lines with bash-completion, as bash does at a
# prompt, and compares the offers with a table.
# Usage: bash completion.bash COMPLETION_FILE PROGRAM_FOLDER "LONG OPTIONS"
# where LONG OPTIONS are those --help lists, separated by spaces.
set -u
completion_file=$1
PATH=$2:$PATH
long_options=$3
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || exit 1
# shellcheck disable=SC1090
source "$completion_file" || exit 1
function=$(complete -p albinate | sed -nE 's/.*-F ([^ ]+) albinate$/\1/p')
[ -n "$function" ] || { echo "albinate has no completion function"; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch build.log "otro log.txt" -- -raro.log

# offers WORD...: what completing the last word of the command line gives,
# sorted, separated by spaces.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" albinate "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" 2>/dev/null
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

failures=0
# Every long option --help lists is offered after "--" ("--output=" for
# one that takes a value).
offered=" $(offers albinate -- | sed 's/= / /g')"
for option in $long_options; do
  if [[ $offered != *" $option "* ]]; then
    echo "'albinate --' does not offer $option: it offers$offered"
    failures=$((failures + 1))
  fi
done

# command line | offers
cases=(
  "albinate --vers|--version "
  "albinate bu|build.log "
  "albinate otro|otro log.txt "
  "albinate --trace=bu|build.log "
  "albinate --trace bu|build.log "
  "albinate build.log -- -r|-raro.log "
  "albinate -- --vers|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r line expected <<<"$case"
  read -ra words <<<"$line"
  [ "${line: -1}" = " " ] && words+=("")
  got=$(offers "${words[@]}")
  if [ "$got" != "$expected" ]; then
    echo "'$line' offers '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
