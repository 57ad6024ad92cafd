"""The promotion: the maker's site handed to the default browser once, shortly after start."""

import os
import re
import time
import unittest

from harness import DESIGN, MAKER_SITE_URL, MAKER_SOFTWARE_SITE_URL, TAB_ORDER, assert_stays, start_session, wait_until

PERIOD = DESIGN.promo_timer.period_ms / 1000


class PromotionTimer(unittest.TestCase):

    def test_maker_site_opens_once_about_1100_ms_after_start_and_never_again(self):
        session = start_session(self, (1920, 1080))
        shown_at_wall = time.time()
        handed = session.browser.wait_for_urls(1)
        self.assertEqual([url for _, url in handed], [MAKER_SITE_URL])
        handed_at = handed[0][0]
        # The timer is armed after the process starts and before the window shows.
        self.assertGreaterEqual(handed_at - session.program.started_at_wall, PERIOD)
        self.assertLess(handed_at - shown_at_wall, PERIOD + 2.5)

        session.wait_for_page()
        session.click_button("按钮1")
        for _ in TAB_ORDER:
            session.window.key("Tab")
        assert_stays(lambda: len(session.browser.urls()) == 1, 3 * PERIOD, "the maker site was opened once")

    def test_closing_before_the_first_tick_opens_nothing(self):
        # On a busy machine the start alone can take longer than the period; such a run closes
        # after the tick and shows nothing of the case, so it is started again.
        for _ in range(5):
            session = start_session(self, (1920, 1080))
            session.window.key("Escape")
            self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
            if time.monotonic() - session.program.started_at < PERIOD:
                break
            session.close()
        else:
            self.fail("the program never closed before its first tick was due")
        # A tick left running, and the browser it would start, would show within this time.
        assert_stays(lambda: session.browser.urls() == [], 2 * PERIOD, "nothing was handed over")


class BrowserLaunch(unittest.TestCase):
    """The default browser is started as a program of its own: it inherits none of the program's
    open files, and once it ends it leaves no process behind."""

    def test_the_browser_gets_only_the_standard_streams_and_is_reaped(self):
        session = start_session(self, (1920, 1080))
        session.browser.wait_for_urls(1)
        # What the program sets for its own web engine stays its own.
        self.assertNotIn("WEBKIT_DISABLE_DMABUF_RENDERER", session.browser.environment())
        # From now on the default browser also lists what it was started with, then lingers a
        # little, as a browser handing the address to one already running does.
        recorder = session.browser.script
        listing = os.path.join(session.tmp, "browser-files")
        with open(recorder) as f:
            recording = f.read()
        with open(recorder + ".new", "w") as f:
            f.write(recording + 'ls -l /proc/$$/fd > "%s.tmp"; mv "%s.tmp" "%s"; sleep 0.5\n' % ((listing,) * 3))
        os.chmod(recorder + ".new", 0o755)
        os.replace(recorder + ".new", recorder)

        session.click_button("按钮6")
        wait_until(lambda: [url for _, url in session.browser.urls()][1:] == [MAKER_SOFTWARE_SITE_URL], 15,
                   lambda: "the software site handed over (have %s)" % session.browser.urls())
        files = wait_until(lambda: os.path.exists(listing) and open(listing).read(), 10, "the browser's files")
        opened = {int(fd): target for fd, target in re.findall(r" (\d+) -> (.*)$", files, re.M)}
        # The shell running the browser holds its script, and copies of its standard streams
        # (the program's) while it lists them into a file.
        own = {recorder, listing + ".tmp", "/dev/null"} | {
            os.readlink("/proc/%d/fd/%d" % (session.program.pid, fd)) for fd in (1, 2)}
        leaked = {fd: target for fd, target in opened.items() if fd > 2 and target not in own}
        self.assertEqual(leaked, {}, "the browser inherited the program's files")

        def children():
            found = []
            for entry in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        name, rest = f.read().split("(", 1)[1].rsplit(")", 1)
                except OSError:
                    continue
                # The engine's own processes, with bubblewrap running those in its sandbox, stay.
                engine = name.startswith("WebKit") or name == "bwrap"
                if int(rest.split()[1]) == session.program.pid and not engine:
                    found.append((int(entry), name, rest.split()[0]))
            return found
        wait_until(lambda: not children(), 10,
                   lambda: "the browser to be gone and reaped (left: %s)" % children())


if __name__ == "__main__":
    unittest.main()
