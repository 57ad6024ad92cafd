"""A program's push buttons and web page as the accessibility bus shows them, read by
atspi_reader.py (a long-lived reader that keeps its bus connection across questions)."""

import json
import os
import subprocess

from kit.waiting import wait_until

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_reader.py")
PYTHON = "/usr/bin/python3"  # Debian's, the one with python3-gi


class Accessibility:
    """Questions about the program pid on the session bus at bus_address. spawn starts the reader
    (a process spawner that ends it with the caller's other processes); ended tells whether the
    program has ended, for a clearer failure."""

    def __init__(self, spawn, env, pid, ended=lambda: None):
        self._spawn, self._env, self._pid, self._ended = spawn, env, pid, ended
        self._reader = None

    def ask(self, question):
        """One question (see atspi_reader.py); its answer as a dict."""
        if self._reader is None:
            self._reader = self._spawn([PYTHON, READER, str(self._pid)], env=self._env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
        self._reader.stdin.write(question + "\n")
        self._reader.stdin.flush()
        reply = json.loads(self._reader.stdout.readline() or '{"error": "the reader ended"}')
        if "error" in reply:
            ended = self._ended()
            if ended is not None:
                raise AssertionError("the program has ended, with exit code %s" % ended)
            raise AssertionError("reading %s through the accessibility bus failed: %s" % (question, reply["error"]))
        return reply

    def ping(self):
        return self.ask("ping")

    def focused_button(self):
        """The label of the push button with the keyboard focus, or None."""
        return self.ask("focus")["focused"]

    def buttons(self):
        """{label: (left, top, width, height)} of the push buttons, in client pixels."""
        return {name: tuple(rect) for name, *rect in self.ask("buttons")["buttons"]}

    def page_text(self):
        """The text of the web page as the accessibility bus reads it, one block a line."""
        return "\n".join(wait_until(lambda: self.ask("page")["text"], 10, "a page in the game view to read"))

    def wait_for_page_text(self, *parts, timeout=20):
        """Waits until the page's text holds every one of parts; returns the text."""
        def holds():
            text = self.page_text()
            return all(part in text for part in parts) and text
        return wait_until(holds, timeout, lambda: "the page to read %s (it reads %r)" % (parts, self.page_text()))

    def wait_for_focus(self, label, timeout=10):
        wait_until(lambda: self.focused_button() == label, timeout,
                   lambda: "the focus on %r (it is on %r)" % (label, self.focused_button()))
