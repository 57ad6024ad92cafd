"""Waiting on conditions: tests wait until something holds, never for a fixed time."""

import time

POLL = 0.03


def wait_until(condition, timeout, what):
    """Polls condition until it returns something truthy, which is returned. what names the
    awaited state in the failure; a callable is asked for it then, to tell the state reached."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %s s waiting for %s" % (timeout, what() if callable(what) else what))
        time.sleep(POLL)


def assert_stays(condition, duration, what):
    """Fails as soon as condition stops holding within the next duration seconds."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not condition():
            raise AssertionError("no longer true: " + what)
        time.sleep(POLL)
