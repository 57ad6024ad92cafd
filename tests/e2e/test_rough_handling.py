"""The program under rough handling: a storm of clicks on "刷新游戏" and of Tab presses."""

import subprocess
import time
import unittest

from harness import BUTTONS, GAME_ENTRY_URL, LABELS, ProgramTestCase, wait_until
CLICKS = 300
TABS = 200
# Longest wait for the program's answer that still counts as answering; a hung program never answers.
ANSWER_WITHIN = 10.0
# How long no new navigation may start before the latest counts as the last.
QUIET = 2.0


class Storm(ProgramTestCase):

    def answer_times_while(self, process):
        """How long each question through the accessibility bus waited for the program's answer,
        asked one after another until process ends."""
        times = []
        while process.poll() is None:
            asked = time.monotonic()
            self.session.a11y.ping()
            times.append(time.monotonic() - asked)
        return times

    def storm(self, *xdotool):
        """Runs xdotool with the given arguments and asks the program questions all the while."""
        self.session.window.activate()
        process = subprocess.Popen(["xdotool", *xdotool], env=self.session.env(), stdout=subprocess.DEVNULL)
        times = self.answer_times_while(process)
        self.assertEqual(process.wait(), 0)
        self.assertTrue(times)
        self.assertLess(max(times), ANSWER_WITHIN, "the program stopped answering during the storm")

    def test_the_program_answers_throughout_and_ends_as_it_was(self):
        session = self.session
        session.wait_for_page()
        session.browser.wait_for_urls(1)
        session.a11y.wait_for_focus(LABELS[0])
        before = session.program.memory_level_kib()

        left, top, width, height = BUTTONS["按钮1"][1]
        x, y = session.window.origin()
        session.x.run("xdotool", "mousemove", "--sync", str(x + left + width // 2), str(y + top + height // 2))
        self.storm("click", "--repeat", str(CLICKS), "--delay", "10", "1")
        session.a11y.wait_for_focus(LABELS[0])
        # A key goes through the same queue as the clicks before it: once the focus has moved,
        # every click has been handled.
        session.window.key("Tab")
        session.a11y.wait_for_focus(LABELS[1])

        # The last click's navigation completes: the engine may still be starting navigations
        # that the clicks asked for, so the last is the one no other follows for a while.
        latest = {"served": 0, "since": time.monotonic()}

        def last_entry_shown():
            served = session.proxy.served(GAME_ENTRY_URL)
            if served != latest["served"]:
                latest.update(served=served, since=time.monotonic())
            quiet = time.monotonic() - latest["since"] >= QUIET
            return quiet and "entry/%d" % served in session.proxy.beacons() and served
        served = wait_until(last_entry_shown, 60, lambda: "the last entry page (of %d) to load; it reported %s"
                            % (session.proxy.served(GAME_ENTRY_URL), session.proxy.beacons()[-5:]))
        self.assertGreater(served, 1)
        session.wait_for_page()
        self.assertEqual(set(session.proxy.pages()), {GAME_ENTRY_URL})

        self.storm("key", "--delay", "5", "--repeat", str(TABS), "Tab")
        session.a11y.wait_for_focus(LABELS[(1 + TABS) % len(LABELS)])

        after = session.program.memory_level_kib()
        self.assertLess(abs(after - before), 0.10 * before,
                        "memory of the program and its engine: %d KiB before, %d KiB after" % (before, after))

        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        session.assert_nothing_left()


if __name__ == "__main__":
    unittest.main()
