#!/usr/bin/env python3
"""Runs a command with a new pseudo-terminal as its standard input, output
and error, as a console window gives Wine's console programs, and copies
everything shown on that terminal to standard output. Ends when the command
does, with its exit status (128 + the signal when a signal ended it).

Nothing is ever typed: the command's input stays open until it ends, so
that no end of input cuts it short.

Usage: on_terminal.py COMMAND [ARGUMENTS...]
"""
import os
import pty
import select
import sys


def read_some(terminal, shown):
    """Adds what the terminal has to show; False once it has closed."""
    try:
        data = os.read(terminal, 65536)
    except OSError:  # every process has let the terminal go
        return False
    shown += data
    return bool(data)


def main():
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[1], sys.argv[1:])
    shown = bytearray()
    status = None
    # Programs the command started may keep the terminal open after it
    # ends: what they show until then is taken, then the reading stops.
    while status is None:
        if select.select([terminal], [], [], 0.1)[0] and not read_some(terminal, shown):
            break
        ended, status_word = os.waitpid(pid, os.WNOHANG)
        if ended:
            status = status_word
    while select.select([terminal], [], [], 0.2)[0] and read_some(terminal, shown):
        pass
    if status is None:
        _, status = os.waitpid(pid, 0)
    sys.stdout.buffer.write(shown)
    sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))


if __name__ == "__main__":
    main()
