"""What the tests of a game that must never leave the player stuck share: starting the program on a
game site of the test's making, the loads of its entry page, and the figures they print."""

import time

from harness import DESIGN, GAME_ENTRY_URL, Answer, Session, wait_until
from pages import ENTRY_COOKIE, entry_page

GAME_HOST = DESIGN.game_host
TEXTS = DESIGN.texts


def report(what, seconds):
    """The measured time, for the reader of the test's output."""
    print("  %s: %.2f s" % (what, seconds), flush=True)


def entry_page_with(script):
    """The game site's entry page (it sets the log-in cookie) with script run after its load."""
    cookie = [("Set-Cookie", ENTRY_COOKIE + "; Max-Age=86400; Path=/")]
    extra = "<script>addEventListener('load', function () {%s});</script></body>" % script
    return lambda serial: Answer(entry_page(serial).replace("</body>", extra), headers=cookie)


def start(test, entry=None, before_start=None):
    session = Session().start()
    test.addCleanup(session.close)
    if entry:
        session.proxy.serve(GAME_ENTRY_URL, entry)
    if before_start:
        before_start(session)
    session.start_program()
    session.wait_for_window()
    return session


def loads(session):
    """How many times the entry page has run its script, with the time of each."""
    return [t for t, what in session.proxy.timed_beacons() if what.startswith("entry/")]


def wait_for_load(session, count, timeout):
    return wait_until(lambda: len(loads(session)) >= count and loads(session)[count - 1], timeout,
                      lambda: "load %d of the entry page (loads so far: %d)" % (count, len(loads(session))))


def close_with_escape_at_once(test, session):
    """Esc on a page that does not answer: the window goes within 1 s, the program ends with 0
    within 2 s, and nothing it started is left 2 s after that."""
    pid = session.program.pid
    pressed = time.monotonic()
    session.window.key("Escape")
    wait_until(lambda: session.x.window_of(pid) is None, 1, "the window to go")
    report("Esc to window gone", time.monotonic() - pressed)
    test.assertEqual(session.program.wait_for_exit(timeout=2), 0, session.program.output())
    report("Esc to exit", time.monotonic() - pressed)
    session.assert_nothing_left(grace=2)
