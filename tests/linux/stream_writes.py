#!/usr/bin/env python3
"""Where the converted lines go while the log still comes through a pipe.

A stream named as the destination (a named pipe, standard output, or
/dev/stdout, which is the test's own pipe) gets every line converted so far
before the program waits for more input; a file is written in large blocks,
so it holds nothing of a short log until the log ends. The program is
looked at while it waits: its input pipe drained, and the program inside a
read of it. And a Ctrl-Z in a pipe that never ends stops the copy there: the
program finishes while the pipe is still open.

Usage: stream_writes.py PATH/TO/albinate
"""
import fcntl
import os
import platform
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROGRAM = os.path.realpath(sys.argv[1])
HANG = 60  # seconds: only a real hang takes this long

W = b"\x1b[37m"
R = b"\x1b[0m"
FIRST = b"uno" + R + b"\n"
FIRST_CONVERTED = W + b"uno" + R + W + b"\r\n"
SECOND = b"dos\r\n"
CONVERTED = FIRST_CONVERTED + W + b"dos\r\n" + W + b"\r\n"
READ_CALL = {"x86_64": "0", "aarch64": "63", "i686": "3"}[platform.machine()]

failures = []


def fail(case, text):
    failures.append(f"FAIL [{case}]: {text}")


def waiting_for_input(pid, pipe):
    """True once the pipe is drained and the program is inside a read of its
    standard input."""
    unread = struct.unpack("i", fcntl.ioctl(pipe, termios.FIONREAD, b"\0\0\0\0"))[0]
    try:
        with open(f"/proc/{pid}/syscall") as call:
            fields = call.read().split()
    except OSError:
        return False
    return unread == 0 and fields[:2] == [READ_CALL, "0x0"]


def wait_until_waiting(process, pipe):
    deadline = time.time() + HANG
    while time.time() < deadline and process.poll() is None:
        if waiting_for_input(process.pid, pipe):
            return True
        time.sleep(0.02)
    return False


def available(fd):
    """What the stream holds now, without waiting."""
    os.set_blocking(fd, False)
    try:
        return os.read(fd, 1 << 16)
    except BlockingIOError:
        return b""


def copy_size(pid, folder):
    """The size of the file the program writes in `folder`, hidden or not."""
    for fd in os.listdir(f"/proc/{pid}/fd"):
        link = os.readlink(f"/proc/{pid}/fd/{fd}")
        if link.startswith(folder + "/"):
            return os.stat(f"/proc/{pid}/fd/{fd}").st_size
    return None


def run_case(name, folder, arguments, kind):
    """kind: "fifo", "stdout" or "file"; returns nothing, records failures."""
    reader = None
    if kind == "fifo":
        os.mkfifo(os.path.join(folder, "fifo"))
        reader = os.open(os.path.join(folder, "fifo"), os.O_RDONLY | os.O_NONBLOCK)
    into, out_of = os.pipe()[::-1]
    os.write(into, FIRST)  # there before the program starts
    process = subprocess.Popen([PROGRAM, *arguments], cwd=folder, stdin=out_of,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if kind == "stdout":
        reader = process.stdout.fileno()
    try:
        if not wait_until_waiting(process, out_of):
            fail(name, "the program never waited for more input")
            return
        if kind == "file":
            size = copy_size(process.pid, folder)
            if size != 0:
                fail(name, f"the copy held {size} bytes while the log still came")
        else:
            got = available(reader)
            if not got.startswith(FIRST_CONVERTED):
                fail(name, f"while the log still came, the stream held {got!r}")
    finally:
        os.write(into, SECOND)
        os.close(into)
        os.close(out_of)
        rest = b""
        if kind == "fifo":
            os.set_blocking(reader, True)
            rest = b"".join(iter(lambda: os.read(reader, 1 << 16), b""))
        process.wait(HANG)
        output = process.stdout.read()
        if kind == "fifo":
            os.close(reader)
    if process.returncode != 0:
        fail(name, f"status {process.returncode}: {process.stderr.read()!r}")
    if kind == "file":
        with open(os.path.join(folder, "out.txt"), "rb") as copy:
            if copy.read() != CONVERTED:
                fail(name, "out.txt is not the converted log")
    elif kind == "fifo" and not CONVERTED.endswith(rest):
        fail(name, f"the rest through the pipe: {rest!r}")
    elif kind == "stdout" and not CONVERTED.endswith(output):
        fail(name, f"the rest on standard output: {output!r}")


# name, arguments, where the copy goes
CASES = [
    ("named_pipe", ["-o", "fifo", "-"], "fifo"),
    ("standard_output", ["-"], "stdout"),
    ("dash_output", ["-o", "-", "-"], "stdout"),
    ("dev_stdout", ["-o", "/dev/stdout", "-"], "stdout"),
    ("file", ["-o", "out.txt", "-"], "file"),
]

CTRL_Z_NOTICE = f"El log terminaba en un Ctrl-Z (byte {len(FIRST) + 1}); lo que seguía no se ha copiado.".encode()
CTRL_Z_CONVERTED = W + b"uno" + R + W + b"\r\n" + W + b"a\r\n"


def run_ctrl_z_case(name, folder, arguments):
    """A Ctrl-Z in a pipe that stays open: the copy ends there, at once."""
    into, out_of = os.pipe()[::-1]
    os.write(into, FIRST + b"a\x1aafter the Ctrl-Z\n")
    process = subprocess.Popen([PROGRAM, *arguments], cwd=folder, stdin=out_of,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        output, errors = process.communicate(timeout=HANG)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        fail(name, "still running while the pipe stayed open")
        return
    finally:
        os.close(into)
        os.close(out_of)
    if process.returncode != 0:
        fail(name, f"status {process.returncode}")
    if errors != b"albinate: -: " + CTRL_Z_NOTICE + b"\n":
        fail(name, f"said {errors!r}")
    if "out.txt" in arguments:
        with open(os.path.join(folder, "out.txt"), "rb") as copy:
            output = copy.read()
    if output != CTRL_Z_CONVERTED:
        fail(name, f"wrote {output!r}")


CTRL_Z_CASES = [
    ("ctrl_z_in_an_open_pipe_to_a_file", ["-o", "out.txt", "-"]),
    ("ctrl_z_in_an_open_pipe_to_standard_output", ["-"]),
]

with tempfile.TemporaryDirectory(prefix="albinate-streams-") as work:
    for case, arguments, kind in CASES:
        folder = os.path.join(work, case)
        os.mkdir(folder)
        run_case(case, folder, arguments, kind)
    for case, arguments in CTRL_Z_CASES:
        folder = os.path.join(work, case)
        os.mkdir(folder)
        run_ctrl_z_case(case, folder, arguments)

for failure in failures:
    print(failure)
if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print(f"stream writes: {len(CASES)} destinations and {len(CTRL_Z_CASES)} Ctrl-Z cases passed")
