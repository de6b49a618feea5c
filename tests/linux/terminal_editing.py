#!/usr/bin/env python3
"""Drives the built Linux program on a pseudo-terminal of its own, as a
person at a terminal would: Tab completion, emacs editing keys, history and
Ctrl-D. Usage: terminal_editing.py PATH/TO/albinate"""

import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import termios
import time

PROGRAM = os.path.realpath(sys.argv[1])
SOURCE = b"uno\x1b[0mdos\r\ntres\n"
CONVERTED = b"\x1b[37muno\x1b[0m\x1b[37mdos\r\n\x1b[37mtres\r\n\x1b[37m\r\n"
DONE = "Ale, ya puedes ir a subir el log".encode()
WAIT = 15  # seconds for any one prompt; the machine may be busy

UP, CTRL_A, CTRL_B, CTRL_D, CTRL_E, CTRL_H = b"\x1b[A", b"\x01", b"\x02", b"\x04", b"\x05", b"\x08"


class Session:
    """The program running in FOLDER on a fresh pseudo-terminal, with
    ARGUMENTS."""

    def __init__(self, folder, arguments=(), output=None):
        """OUTPUT, when given, is a file that takes the place of standard
        output, or "closed" to start the program without one."""
        self.seen = b""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            if output == "closed":
                os.close(1)
            elif output is not None:
                os.dup2(os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 1)
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder,
                   "TERM": "xterm", "LANG": "C.UTF-8", "ALBINATE_DIALOGS": "terminal"}
            os.execve(PROGRAM, [PROGRAM, *arguments], env)

    def read_some(self, deadline):
        ready, _, _ = select.select([self.fd], [], [], max(0, deadline - time.time()))
        if not ready:
            return False
        try:
            data = os.read(self.fd, 4096)
        except OSError:  # the program is gone and the terminal closed
            return False
        self.seen += data
        return bool(data)

    def expect(self, text):
        """Waits until TEXT has been shown; returns what was shown up to it."""
        deadline = time.time() + WAIT
        while text.encode() not in self.seen:
            if not self.read_some(deadline):
                raise AssertionError(f"never shown: {text!r}; shown: {self.seen!r}")
        shown, _, self.seen = self.seen.partition(text.encode())
        return shown

    def editing(self):
        """Waits until the line editor has the terminal (canonical mode off).
        The prompt shows a moment earlier, and a key sent in between would be
        read by the terminal's own line discipline: a Ctrl-D there is lost."""
        deadline = time.time() + WAIT
        while termios.tcgetattr(self.fd)[3] & termios.ICANON:
            if time.time() > deadline:
                raise AssertionError("the line editor never took the terminal")
            time.sleep(0.01)

    def type(self, *keys):
        self.editing()
        for key in keys:
            os.write(self.fd, key)
            time.sleep(0.05)  # the editor reads the keys one at a time, as typed

    def finish(self):
        """Waits for the program to end; returns its exit status."""
        deadline = time.time() + WAIT
        while time.time() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
            self.read_some(min(deadline, time.time() + 0.2))
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError(f"the program did not end; shown: {self.seen!r}")


def converted(path):
    with open(path, "rb") as f:
        return f.read() == CONVERTED


def tab_completes_a_name(folder):
    """Tab finishes a file name and adds a space, which the answer drops."""
    s = Session(folder)
    s.expect("Archivo: ")
    s.type(b"mon\t")
    s.expect("day.txt ")
    s.type(b"\r")
    s.expect("Guardar como (Intro acepta la propuesta): ")
    s.type(b"\r")
    s.expect(DONE.decode())
    s.type(b"\r")
    assert s.finish() == 0
    assert converted(f"{folder}/monday (albinated).txt")


def tab_goes_into_a_folder_with_a_space(folder):
    """A folder completes with an escaped space and a slash, and Tab goes on
    inside it; the destination question completes from the current folder,
    where its answer counts from."""
    s = Session(folder)
    s.expect("Archivo: ")
    s.type(b"my\t")
    s.expect("\\ logs/")
    s.type(b"b\t")
    s.expect("uild.log ")
    s.type(b"\r")
    s.expect("Guardar como (Intro acepta la propuesta): ")
    s.type(b"my\t")
    s.expect("\\ logs/")
    s.type(b"ou\t")
    s.expect("tput.txt ")
    s.type(b"\r")
    s.expect("Ya existe")
    s.type(b"s\r")
    s.expect(DONE.decode())
    s.type(b"\r")
    assert s.finish() == 0
    assert converted(f"{folder}/my logs/output.txt")


def ctrl_a_and_history_edit_answers(folder):
    """Ctrl-A goes to the start of the line; the up arrow brings back the
    refused answer, which Ctrl-E, Ctrl-B and Backspace then mend."""
    s = Session(folder)
    s.expect("Archivo: ")
    s.type(b"ondai.txt", CTRL_A, b"m", b"\r")  # mondai.txt, which does not exist
    s.expect("No existe ese archivo.")
    s.expect("Archivo: ")
    s.type(UP, CTRL_E, CTRL_B * 4, CTRL_H, b"y", b"\r")  # monday.txt
    s.expect("Guardar como (Intro acepta la propuesta): ")
    s.type(b"\r")
    s.expect(DONE.decode())
    s.type(b"\r")
    assert s.finish() == 0
    assert converted(f"{folder}/monday (albinated).txt")


def history_keeps_names_only(folder):
    """The answer to the overwrite question is no name: the up arrow at the
    next name question brings back the name, not the "n"."""
    s = Session(folder)
    s.expect("Archivo: ")
    s.type(b"monday.txt\r")
    s.expect("Guardar como (Intro acepta la propuesta): ")
    s.type(b"my logs/output.txt\r")
    s.expect("Ya existe")
    s.type(b"n\r")
    s.expect("Guardar como (Intro acepta la propuesta): ")
    s.type(UP, b"\r")
    s.expect("Ya existe")
    s.type(b"s\r")
    s.expect(DONE.decode())
    s.type(b"\r")
    assert s.finish() == 0
    assert converted(f"{folder}/my logs/output.txt")
    assert sorted(os.listdir(folder)) == ["monday.txt", "my logs"]


def ctrl_d_cancels(folder):
    s = Session(folder)
    s.expect("Archivo: ")
    s.type(CTRL_D)
    assert s.finish() == 0
    assert sorted(os.listdir(folder)) == ["monday.txt", "my logs"]


def ctrl_d_cancels_the_destination(folder):
    """Ctrl-D at the destination question skips the log, writing nothing."""
    s = Session(folder, ["monday.txt"])
    s.expect("Guardar como (Intro acepta la propuesta): ")
    s.type(CTRL_D)
    assert s.finish() == 0, s.seen
    assert sorted(os.listdir(folder)) == ["monday.txt", "my logs"]


def questions_stay_at_the_terminal(folder):
    """With standard output sent to a file, or closed, every question, the
    overwrite question included, and the closing message are shown on the
    terminal the answers are typed at, and the file stays empty."""
    for output in ("q.txt", "closed"):
        s = Session(folder, output=output)
        s.expect("Archivo: ")
        s.type(b"monday.txt\r")
        s.expect("Guardar como (Intro acepta la propuesta): ")
        s.type(b"my logs/output.txt\r")
        s.expect(f"Ya existe «{folder}/my logs/output.txt». ¿Reemplazarlo? (s/n)")
        s.type(b"s\r")
        s.expect(DONE.decode())
        s.expect(f"{folder}/my logs/output.txt")
        s.type(b"\r")
        assert s.finish() == 0, output
        assert converted(f"{folder}/my logs/output.txt"), output
        with open(f"{folder}/my logs/output.txt", "wb") as f:
            f.write(b"old\n")
    with open(f"{folder}/q.txt", "rb") as f:
        kept = f.read()
    assert kept == b"", f"standard output got {kept!r}"


def standard_input_at_the_terminal(folder):
    """`albinate -` at a terminal reads what is typed until Ctrl-D and writes
    the copy back to the terminal: one device for input and output is not
    the log written onto itself."""
    s = Session(folder, ["-"])
    os.write(s.fd, b"uno\n")
    s.expect("uno")  # the terminal's echo
    os.write(s.fd, CTRL_D)
    s.expect("\x1b[37muno")
    assert s.finish() == 0, s.seen


def main():
    failures = 0
    for case in (tab_completes_a_name, tab_goes_into_a_folder_with_a_space,
                 ctrl_a_and_history_edit_answers, history_keeps_names_only, ctrl_d_cancels,
                 ctrl_d_cancels_the_destination, questions_stay_at_the_terminal,
                 standard_input_at_the_terminal):
        folder = tempfile.mkdtemp(prefix="albinate-pty-")
        try:
            with open(f"{folder}/monday.txt", "wb") as f:
                f.write(SOURCE)
            os.mkdir(f"{folder}/my logs")
            with open(f"{folder}/my logs/build.log", "wb") as f:
                f.write(SOURCE)
            with open(f"{folder}/my logs/output.txt", "wb") as f:
                f.write(b"old\n")
            case(folder)
            print(f"ok   {case.__name__}")
        except AssertionError as problem:
            failures += 1
            print(f"FAIL {case.__name__}: {problem}")
        finally:
            shutil.rmtree(folder)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
