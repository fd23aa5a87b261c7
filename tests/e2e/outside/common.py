"""What every part of the outside end-to-end suite shares: failures, polling, running tools."""

import subprocess
import time

SKIP = 77


class Failure(Exception):
    pass


class ReadError(Failure):
    """The UI could not be read (the program did not answer in time)."""


def wait_for(what, predicate, timeout=20.0, interval=0.2):
    """Polls until the predicate gives a true value and returns it; fails with `what`."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except ReadError:
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(what)
        time.sleep(interval)


def run(args, timeout=30, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kw)
