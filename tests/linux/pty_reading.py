"""Reading what a program shows on a pseudo-terminal, for the tests that
run it on one."""
import os


def read_all(fd):
    """Everything the terminal's master side gets until the program's side
    is closed."""
    chunks = []
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the terminal's other end is gone
            break
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks)
