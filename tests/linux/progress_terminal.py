#!/usr/bin/env python3
"""Runs the Linux program with its standard input and output on a
pseudo-terminal or on pipes, and checks when the progress line shows and that
it is wiped before the closing message.

A conversion is made slow, whatever the machine's speed, by writing it into a
named pipe whose reader waits a second before it drains the pipe; a quick one
is a small log into a pipe drained at once.

Usage: progress_terminal.py PATH/TO/albinate
"""
import fcntl
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

from pty_reading import read_all

PROGRAM = os.path.realpath(sys.argv[1])
STALL_SECONDS = 1.0  # well beyond the half second before progress shows
CLEAR_LINE = b"\r\x1b[K"
DONE = "Ale, ya puedes ir a subir el log".encode()

# name, standard input on the terminal, standard output on the terminal,
# the terminal the program's controlling one, slow, whether the progress
# line shows. Standard output piped away from the program's own terminal
# leaves the questions and the progress line on that terminal.
CASES = [
    ("at_a_terminal", True, True, True, True, True),
    ("quick_at_a_terminal", True, True, True, False, False),
    ("answers_piped", False, True, True, True, False),
    ("output_piped", True, False, False, True, False),
    ("output_piped_at_its_own_terminal", True, False, True, True, True),
]


LINE = b"\x1b[32mok\x1b[0m line of a long build log, with a reset\r\n"
# The logs' names and their numbers of lines: a slow one and a quick one.
LOGS = {True: ("big.log", 4 * 1024 * 1024 // len(LINE)), False: ("small.log", 2000)}


def converted_size(lines):
    """Each line gains a white code in front and one behind its reset; the
    log's final line end is followed by one more line, a white code alone."""
    return lines * (len(LINE) + 10) + 7


def make_log(path, lines):
    with open(path, "wb") as log:
        log.write(LINE * lines)


def drain_later(fifo, stall, received):
    """Opens the pipe at once, so that the program can open it, then reads it
    all after the stall."""
    with open(fifo, "rb") as pipe:
        time.sleep(stall)
        received.append(len(pipe.read()))


def take_terminal():
    """In the child: a session of its own, whose controlling terminal is the
    pseudo-terminal on its standard input or output."""
    os.setsid()
    fcntl.ioctl(0 if os.isatty(0) else 1, termios.TIOCSCTTY, 0)


def run(folder, log, stdin_tty, stdout_tty, own_terminal, stall, columns=80):
    """Runs one conversion, on a terminal `columns` wide, in a session of its own, with the pseudo-terminal
    as its controlling terminal or with none; returns its status, what the
    terminal showed when it was standard output or the controlling terminal,
    what went to a piped standard output, and what the pipe received."""
    fifo = os.path.join(folder, "out.fifo")
    os.mkfifo(fifo)
    answers = f"{os.path.join(folder, log)}\n{fifo}\ns\n\n".encode()
    received = []
    reader = threading.Thread(target=drain_later, args=(fifo, stall, received))
    reader.start()

    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    stdin = slave if stdin_tty else subprocess.PIPE
    stdout = slave if stdout_tty else subprocess.PIPE
    program = subprocess.Popen([PROGRAM], stdin=stdin, stdout=stdout,
                               stderr=subprocess.DEVNULL, cwd=folder,
                               preexec_fn=take_terminal if own_terminal else os.setsid)
    os.close(slave)
    if stdin_tty:
        os.write(master, answers)
    else:
        program.stdin.write(answers)
        program.stdin.close()
    shown = []
    watcher = threading.Thread(target=lambda: shown.append(read_all(master)), daemon=True)
    watcher.start()
    piped = b"" if stdout_tty else program.stdout.read()
    status = program.wait(timeout=60)
    reader.join(timeout=60)
    watcher.join(timeout=60)
    os.close(master)
    os.remove(fifo)
    return status, b"".join(shown), piped, received


def check(name, stdin_tty, stdout_tty, own_terminal, slow, shows, folder):
    problems = []
    log, lines = LOGS[slow]
    stall = STALL_SECONDS if slow else 0
    status, shown, piped, received = run(folder, log, stdin_tty, stdout_tty, own_terminal, stall)
    # Where the person reads: the terminal, when the program shows its text
    # there; otherwise what it wrote to its piped output.
    on_terminal = stdout_tty or (stdin_tty and own_terminal)
    output = shown if on_terminal else piped
    if on_terminal and piped:
        problems.append(f"standard output got {piped[:200]!r}")
    if status != 0:
        problems.append(f"exit status {status}")
    if DONE not in output:
        problems.append("no closing message")
    if received != [converted_size(lines)]:
        problems.append(f"the pipe received {received} bytes, expected {converted_size(lines)}")
    progress = output.find(b" MiB de 4.0 MiB  ")
    if shows:
        if progress < 0 or b"MiB/s  big.log" not in output:
            problems.append("no progress line")
        last_draw = output.rfind(b"MiB/s  big.log")
        wiped = output.find(CLEAR_LINE, last_draw)
        if wiped < 0 or wiped > output.find(DONE):
            problems.append("the progress line is not wiped before the message")
    elif b"MiB/s" in output or CLEAR_LINE in output:
        problems.append("a progress line was shown")
    for problem in problems:
        print(f"FAIL [{name}]: {problem}")
    if problems:
        print(f"    output: {output[-600:]!r}")
    return not problems


def drawings(output):
    """The text of every drawing of the progress line: from a carriage
    return to the erasing of the rest of the line."""
    return [text.decode("utf-8") for text in re.findall(rb"\r([^\r\n\x1b]*)\x1b\[K", output)
            if b"MiB" in text]


def check_narrow(folder):
    """On a terminal 30 columns wide, the progress line is cut to 29: a
    character in the last column would leave the cursor waiting to wrap, and
    the next redraw would start on a new line."""
    name = "narrow_terminal"
    status, output, _, _ = run(folder, LOGS[True][0], True, True, True, STALL_SECONDS, columns=30)
    texts = drawings(output)
    problems = []
    if status != 0:
        problems.append(f"exit status {status}")
    if not texts:
        problems.append("no progress line")
    elif max(len(text) for text in texts) != 29:
        problems.append(f"the widest progress line is {max(len(text) for text in texts)} columns")
    for problem in problems:
        print(f"FAIL [{name}]: {problem}")
    if problems:
        print(f"    output: {output[-600:]!r}")
    return not problems


def main():
    folder = tempfile.mkdtemp(prefix="albinate-progress-")
    try:
        for log, lines in LOGS.values():
            make_log(os.path.join(folder, log), lines)
        results = [check(name, i, o, own, slow, shows, folder)
                   for name, i, o, own, slow, shows in CASES]
        results.append(check_narrow(folder))
    finally:
        shutil.rmtree(folder)
    if not all(results):
        return 1
    print("all progress terminal cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
