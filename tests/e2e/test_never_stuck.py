"""The game never leaves the player stuck when a page fails silently: a page whose script never
returns, a page that eats memory, and a cookie store that cannot be read."""

import os
import threading
import time
import unittest

from harness import GAME_ENTRY_URL, wait_until
from kit import processes
from stuck import close_with_escape_at_once, entry_page_with, loads, report, start, wait_for_load

GIB = 1024 * 1024 * 1024


class PageThatHangs(unittest.TestCase):
    """The entry page's script spins for good 800 ms after each load."""

    def test_refresh_brings_it_back_then_the_program_does_by_itself_and_esc_closes_at_once(self):
        session = start(self, entry_page_with("setTimeout(function () { for (;;) {} }, 800);"))
        loaded = wait_for_load(session, 1, 20)
        wait_until(lambda: time.monotonic() >= loaded + 0.8 + 2, 5, "two seconds into the hang")

        clicked = time.monotonic()
        session.click_button("按钮1")
        reloaded = wait_for_load(session, 2, 8)
        report("refresh click on a hung page to the entry page loaded", reloaded - clicked)

        # Nobody at the keys: the page hangs again and is ended and loaded again by itself.
        again = wait_for_load(session, 3, 30 + 15)
        report("load to load again by itself", again - reloaded)
        self.assertEqual(session.proxy.count(GAME_ENTRY_URL), 3)

        wait_until(lambda: time.monotonic() >= again + 0.8 + 1, 5, "the page to hang again")
        close_with_escape_at_once(self, session)
        session.assert_still_logged_in_on_the_next_start()

    def test_a_page_busy_for_a_few_seconds_is_left_to_finish(self):
        busy = "var until = Date.now() + 6000; while (Date.now() < until) {} beacon('done');"
        session = start(self, entry_page_with("setTimeout(function () { %s }, 800);" % busy))
        wait_for_load(session, 1, 20)
        session.wait_for_beacon("done", timeout=20)
        self.assertEqual(session.proxy.count(GAME_ENTRY_URL), 1)
        self.assertEqual(len(loads(session)), 1)


class PageThatEatsMemory(unittest.TestCase):
    """The entry page takes 64 MB more every 100 ms and never lets go."""

    EAT = ("var hoard = []; setInterval(function () {"
           " var block = new Uint8Array(64 * 1024 * 1024); block.fill(1); hoard.push(block); }, 100);")

    def test_its_process_is_ended_before_it_takes_the_machine_and_the_game_comes_back(self):
        session = start(self, entry_page_with(self.EAT))
        peak = PeakMemory(session)
        self.addCleanup(peak.stop)
        wait_for_load(session, 1, 20)
        again = wait_for_load(session, 2, 60)
        ended = peak.first_end or again
        print("  page processes' peak: %d MiB" % (peak.kib // 1024), flush=True)
        self.assertLess(peak.kib * 1024, 5 * GIB, "the page process grew to %d MiB" % (peak.kib // 1024))
        self.assertLess(again - ended, 15, "the game did not come back by itself within 15 s")
        report("page process ended to the game loaded again", again - ended)
        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        session.assert_nothing_left(grace=5)


class PeakMemory:
    """Watches the session's page processes every 20 ms: the most resident memory any had (its
    high-water mark, so nothing is missed between two looks), and when the first one ended."""

    def __init__(self, session):
        self.session, self.kib, self.first_end = session, 0, None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        seen = set()
        while not self._stop.wait(0.02):
            pages = {pid for pid, name, _ in self.session.webkit_helpers() if name == "WebKitWebProcess"}
            if self.first_end is None and seen - pages:
                self.first_end = time.monotonic()
            seen |= pages
            for pid in pages:
                self.kib = max(self.kib, processes.peak_rss_kib(pid))

    def stop(self):
        self._stop.set()
        self._thread.join()


class CookieStoreThatCannotBeRead(unittest.TestCase):

    def test_it_is_set_aside_and_log_ins_are_kept_again(self):
        garbage = os.urandom(64 * 1024)
        folder = []

        def break_the_store(session):
            data = os.path.join(session.folders.data, "tessaryn-desktop")
            os.makedirs(data, exist_ok=True)
            with open(os.path.join(data, "cookies.sqlite"), "wb") as f:
                f.write(garbage)
            folder.append(data)

        session = start(self, before_start=break_the_store)
        session.wait_for_page()
        aside = os.path.join(folder[0], "cookies.sqlite.unreadable")
        with open(aside, "rb") as f:
            self.assertEqual(f.read(), garbage, "the unreadable store was not kept as it was")
        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0)
        self.assertEqual(session.program.output().count("could not be read"), 1, session.program.output())
        session.assert_still_logged_in_on_the_next_start()
        self.assertNotIn("could not be read", session.program.output())


if __name__ == "__main__":
    unittest.main()
