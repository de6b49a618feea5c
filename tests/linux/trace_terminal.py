#!/usr/bin/env python3
"""Runs the Linux program with its standard error on a pseudo-terminal and
checks what the terminal shows of the trace: everything with --trace=-, in
the modes for scripts and with the terminal dialogs alike; nothing without
it, where the dialogs keep the terminal for themselves.

Usage: trace_terminal.py PATH/TO/albinate
"""
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import tty

from pty_reading import read_all

PROGRAM = os.path.realpath(sys.argv[1])
SOURCE = b"uno\x1b[0mdos\r\ntres\n"
TRACE = b"uno\x1b[0mdos\nuno\x1b[0m\x1b[37mdos\n\n"

# name, arguments, answers on standard input, what the terminal shows
CASES = [
    ("output", ["--trace=-", "-o", "out.txt", "monday.txt"], b"", TRACE),
    ("input", ["--trace=-", "-"], SOURCE, TRACE),
    ("dialogs", ["--trace=-", "monday.txt"], b"\n\n", TRACE),
    ("dialogs_without_the_option", ["monday.txt"], b"\n\n", b""),
]


def run(folder, arguments, answers):
    """Runs the program with standard error on a raw terminal, so that the
    bytes arrive as written; returns its status and what the terminal got."""
    master, slave = pty.openpty()
    tty.setraw(slave)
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


def check(name, arguments, answers, expected, folder):
    case = os.path.join(folder, name)
    os.mkdir(case)
    with open(os.path.join(case, "monday.txt"), "wb") as log:
        log.write(SOURCE)
    status, shown = run(case, arguments, answers)
    problems = []
    if status != 0:
        problems.append(f"exit status {status}")
    if shown != expected:
        problems.append(f"the terminal showed {shown!r}, expected {expected!r}")
    for problem in problems:
        print(f"FAIL [{name}]: {problem}")
    return not problems


def main():
    folder = tempfile.mkdtemp(prefix="albinate-trace-terminal-")
    try:
        results = [check(name, arguments, answers, expected, folder)
                   for name, arguments, answers, expected in CASES]
    finally:
        shutil.rmtree(folder)
    if not all(results):
        return 1
    print("all trace terminal cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
