#!/usr/bin/env python3
"""Runs a command with a new pseudo-terminal as its standard input, output
and error, as a console window gives Wine's console programs, and copies
everything shown on that terminal to standard output as it comes. Ends when
the command does, with its exit status (128 + the signal when a signal
ended it).

Nothing is ever typed: the command's input stays open until it ends, so
that no end of input cuts it short.

Usage: on_terminal.py COMMAND [ARGUMENTS...]
       on_terminal.py --text FILE
The second form prints the text of what a terminal showed, saved in FILE,
for comparing: escape sequences, CRs and spaces (which a console may draw
by moving the cursor) taken out. Wine's console writes an ESC that a
program wrote as it is, then hides and shows the cursor around each
character; with those sequences gone the program's own come together, and
go too.
"""
import os
import pty
import re
import select
import sys

ESCAPE_SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def copy_some(terminal):
    """Copies what the terminal has to show; False once it has closed."""
    try:
        data = os.read(terminal, 65536)
    except OSError:  # every process has let the terminal go
        return False
    sys.stdout.buffer.write(data)
    sys.stdout.buffer.flush()
    return bool(data)


def print_text(path):
    with open(path, "rb") as shown:
        text = shown.read()
    while True:
        text, removed = ESCAPE_SEQUENCE.subn(b"", text)
        if removed == 0:
            break
    sys.stdout.buffer.write(text.replace(b"\r", b"").replace(b" ", b""))


def main():
    if sys.argv[1] == "--text":
        print_text(sys.argv[2])
        return
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[1], sys.argv[1:])
    status = None
    # Programs the command started may keep the terminal open after it
    # ends: what they show until then is taken, then the reading stops.
    while status is None:
        if select.select([terminal], [], [], 0.1)[0] and not copy_some(terminal):
            break
        ended, status_word = os.waitpid(pid, os.WNOHANG)
        if ended:
            status = status_word
    while select.select([terminal], [], [], 0.2)[0] and copy_some(terminal):
        pass
    if status is None:
        _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))


if __name__ == "__main__":
    main()
