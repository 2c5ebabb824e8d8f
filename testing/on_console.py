#!/usr/bin/env python3
"""Runs a command with its standard streams on a pseudo-terminal and prints
what the terminal was sent, in UTF-8, as a reader sees it; ends with the
command's status.

Wine gives a Windows program started on a terminal a console window of its
own, which it draws on that terminal with escape sequences: these are taken
out, a cursor moved on by N columns stands for N spaces, and CR goes.

    on_console.py wine program.exe ARGUMENTS...
"""
import os
import re
import select
import subprocess
import sys


def shown(sent: bytes) -> str:
    sent = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), sent)
    sent = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r", b"", sent)
    return sent.decode("utf-8", "replace")


def main() -> int:
    master, slave = os.openpty()
    program = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=slave, stderr=slave,
                               start_new_session=True)
    os.close(slave)
    sent = b""
    # The console's own process may hold the terminal a moment after the
    # program ends: what it still sends is read until it is quiet.
    quiet = 0
    while quiet < 10:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                part = os.read(master, 65536)
            except OSError:  # every holder of the terminal is gone
                break
            if not part:
                break
            sent += part
            quiet = 0
        elif program.poll() is not None:
            quiet += 1
    status = program.wait()
    os.close(master)
    sys.stdout.write(shown(sent))
    return status


if __name__ == "__main__":
    sys.exit(main())
