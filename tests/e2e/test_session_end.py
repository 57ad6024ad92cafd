"""The program in the user's session: the session's end and Ctrl+C, a kill, and a session without
a message bus."""

import os
import shutil
import signal
import unittest

from harness import Session, assert_stays, start_session, wait_until

SCREEN = (1920, 1080)
# What GLib and libdbus start for a program that finds no session bus.
BUS_PROGRAMS = {"dbus-launch", "dbus-daemon", "at-spi-bus-launcher", "at-spi2-registryd"}


class TerminationSignals(unittest.TestCase):

    def test_each_signal_closes_the_window_as_escape_does_and_the_login_is_kept(self):
        for number in [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]:
            with self.subTest(signal=number.name):
                session = start_session(self, SCREEN)
                # The page has come, and with it the game site's log-in cookie.
                session.wait_for_beacon("entry/1")
                os.kill(session.program.pid, number)
                self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
                session.assert_nothing_left()

                session.assert_still_logged_in_on_the_next_start()
                session.close()

    def test_ctrl_c_in_a_terminal_which_reaches_the_engine_too_closes_the_window(self):
        # Without a session of its own the program leads its process group, as in a terminal.
        session = start_session(self, SCREEN, bus=False)
        session.wait_for_page()
        self.assertEqual(os.getpgid(session.program.pid), session.program.pid)
        self.assertTrue(session.webkit_helpers(), "the game view runs no WebKit process")
        os.killpg(session.program.pid, signal.SIGINT)
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        session.assert_nothing_left()

    def test_after_a_kill_no_engine_process_outlives_the_program(self):
        for bus in [True, False]:
            with self.subTest(session_bus=bus):
                session = start_session(self, SCREEN, bus=bus)
                session.wait_for_page()
                self.assertTrue(session.webkit_helpers(), "the game view runs no WebKit process")
                os.kill(session.program.pid, signal.SIGKILL)
                session.program.wait_for_exit()
                session.assert_nothing_left()
                session.close()


class SignalDuringStartUp(unittest.TestCase):

    def test_a_signal_before_the_window_shows_closes_it_once_shown_before_the_promotion(self):
        # Without a window manager the program waits a second for an answer about its frame,
        # with its window made but not shown: the signal comes within that second.
        session = Session(SCREEN).start(window_manager=False)
        self.addCleanup(session.close)
        session.start_program()
        wait_until(lambda: session.x.run("xdotool", "search", "--pid", str(session.program.pid), check=False).strip(),
                   10, "the program's window to be made")
        os.kill(session.program.pid, signal.SIGTERM)
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        session.assert_nothing_left()
        assert_stays(lambda: session.browser.urls() == [], 2.0, "the maker's site was not opened")


class NoSessionBus(unittest.TestCase):

    def test_nothing_the_program_starts_outlives_it(self):
        self.assertTrue(shutil.which("dbus-launch"), "without dbus-launch GLib could not start a bus anyway")
        session = start_session(self, SCREEN, bus=False)
        session.wait_for_page()
        session.browser.wait_for_urls(1)
        started = {name for _, name, _ in session.processes_of_the_program()}
        self.assertFalse(started & BUS_PROGRAMS, "the program started a message bus: %s" % sorted(started))
        # The default browser finds the session as it is.
        self.assertNotIn("DBUS_SESSION_BUS_ADDRESS", session.browser.environment())

        session.click_button("按钮1")
        session.wait_for_entry_requests(2)
        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        session.assert_nothing_left()


if __name__ == "__main__":
    unittest.main()
