# What the shell end-to-end tests share: a failure counter with fail(), the
# small fixture log, and the closing summary. Source it near the top of a
# test script, before its first check.

failures=0
current=""  # the case running, named in each failure

# fail WORDS: reports a failed check of the current case and counts it; the
# script goes on, so that one run shows every failure.
fail() {
  echo "FAIL [$current]: $*"
  failures=$((failures + 1))
}

# expect_status N: fails the case unless the last run's status, kept in
# $status by the script, was N. A script that defines said() to print what
# the program said gets that shown under the failure.
expect_status() {
  [ "$status" = "$1" ] && return
  fail "status $status, expected $1"
  if declare -F said >/dev/null; then said | sed 's/^/    /'; fi
}

# The fixture log, as printf formats: a reset inside a CR LF line, then a
# line ending in LF alone. Then the bytes it converts to and the trace of
# that conversion.
source_bytes='uno\033[0mdos\r\ntres\n'
converted_bytes='\033[37muno\033[0m\033[37mdos\r\n\033[37mtres\r\n\033[37m\r\n'
trace_bytes='uno\033[0mdos\nuno\033[0m\033[37mdos\n\n'

# write_big_log FILE: a log of about 700 KB, which fills several of the
# conversion's output blocks, so that most of its writes are made behind
# the conversion rather than at its end.
write_big_log() {
  awk 'BEGIN { for (i = 0; i < 20000; i++) printf "line %d \033[1;31mred\033[0m done\n", i }' >"$1"
}

# end_cases PASSED [WHERE]: the script's last line. With failed checks it
# prints their count, and WHERE (such as "screenshots in DIR") when given,
# and exits with status 1; otherwise it prints PASSED, and the script ends
# with status 0.
end_cases() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed${2:+; $2}"
    exit 1
  fi
  echo "$1"
}
