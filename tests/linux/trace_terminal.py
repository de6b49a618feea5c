#!/usr/bin/env python3
"""Runs the Linux program with its standard error on a pseudo-terminal, or
on a socket as a desktop session's journal is, and checks what it gets of
the trace: everything with --trace=-, in the modes for scripts and with the
terminal dialogs alike; nothing without it, where the dialogs keep the
terminal for themselves and the trace stays out of a journal.

Usage: trace_terminal.py PATH/TO/albinate
"""
import os
import pty
import shutil
import socket
import subprocess
import sys
import tempfile
import tty

from pty_reading import read_all

PROGRAM = os.path.realpath(sys.argv[1])
SOURCE = b"uno\x1b[0mdos\r\ntres\n"
TRACE = b"uno\x1b[0mdos\nuno\x1b[0m\x1b[37mdos\n\n"

# name, standard error (a terminal or a socket), arguments, answers on
# standard input, what standard error gets
CASES = [
    ("output", "terminal", ["--trace=-", "-o", "out.txt", "monday.txt"], b"", TRACE),
    ("input", "terminal", ["--trace=-", "-"], SOURCE, TRACE),
    ("dialogs", "terminal", ["--trace=-", "monday.txt"], b"\n\n", TRACE),
    ("dialogs_without_the_option", "terminal", ["monday.txt"], b"\n\n", b""),
    ("socket_dialogs", "socket", ["--trace=-", "monday.txt"], b"\n\n", TRACE),
    ("socket_dialogs_without_the_option", "socket", ["monday.txt"], b"\n\n", b""),
]


def open_channel(kind):
    """The two ends of a standard error of that kind: the test's and the
    program's. A terminal is raw, so that the bytes arrive as written."""
    if kind == "socket":
        ours, theirs = socket.socketpair()
        return ours.detach(), theirs.detach()
    master, slave = pty.openpty()
    tty.setraw(slave)
    return master, slave


def run(folder, kind, arguments, answers):
    """Runs the program with standard error on a channel of KIND; returns
    its status and what the channel got."""
    master, slave = open_channel(kind)
    environment = dict(os.environ, ALBINATE_DIALOGS="terminal", LC_ALL="C")
    program = subprocess.Popen([PROGRAM] + arguments, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=slave, cwd=folder,
                               env=environment)
    os.close(slave)
    program.stdin.write(answers)
    program.stdin.close()
    shown = read_all(master)
    status = program.wait(timeout=120)
    os.close(master)
    return status, shown


def check(name, kind, arguments, answers, expected, folder):
    case = os.path.join(folder, name)
    os.mkdir(case)
    with open(os.path.join(case, "monday.txt"), "wb") as log:
        log.write(SOURCE)
    status, shown = run(case, kind, arguments, answers)
    problems = []
    if status != 0:
        problems.append(f"exit status {status}")
    if shown != expected:
        problems.append(f"standard error got {shown!r}, expected {expected!r}")
    for problem in problems:
        print(f"FAIL [{name}]: {problem}")
    return not problems


def main():
    folder = tempfile.mkdtemp(prefix="albinate-trace-terminal-")
    try:
        results = [check(name, kind, arguments, answers, expected, folder)
                   for name, kind, arguments, answers, expected in CASES]
    finally:
        shutil.rmtree(folder)
    if not all(results):
        return 1
    print("all trace terminal cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
