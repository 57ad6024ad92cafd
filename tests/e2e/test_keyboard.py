"""Keyboard focus among the side panel's buttons and the page, and the keys that close."""

import unittest

from harness import LABELS, MAKER_SOFTWARE_SITE_URL, ProgramTestCase


class FocusCycle(ProgramTestCase):

    def test_focus_starts_on_the_refresh_button_and_tab_walks_the_buttons(self):
        session = self.session
        session.a11y.wait_for_focus(LABELS[0])
        for step in range(1, len(LABELS) + 1):
            session.window.key("Tab")
            session.a11y.wait_for_focus(LABELS[step % len(LABELS)])
        for step in range(len(LABELS) - 1, -1, -1):
            session.window.key("shift+Tab")
            session.a11y.wait_for_focus(LABELS[step])
        session.window.key("shift+Tab")
        session.a11y.wait_for_focus(LABELS[-1])

        # The focus read above is the keyboard's: Space presses 按钮6.
        session.browser.wait_for_urls(1)
        session.window.key("space")
        self.assertEqual(session.browser.wait_for_urls(2)[1][1], MAKER_SOFTWARE_SITE_URL)

    def test_tab_and_shift_tab_leave_the_page_for_the_first_and_last_button(self):
        session = self.session
        session.wait_for_page()
        for key, label in [("Tab", LABELS[0]), ("shift+Tab", LABELS[-1])]:
            with self.subTest(key=key):
                session.focus_page()
                self.assertIsNone(session.a11y.focused_button())
                session.window.key(key)
                session.a11y.wait_for_focus(label)
        self.assertNotIn("key/Tab", session.proxy.beacons(), "the page saw the Tab key")

    def test_focus_comes_back_where_it_was_after_switching_windows(self):
        session = self.session
        session.wait_for_page()
        session.window.key("Tab")
        session.window.key("Tab")
        session.a11y.wait_for_focus(LABELS[2])
        session.open_other_window()
        session.window.activate()
        session.a11y.wait_for_focus(LABELS[2])

        session.focus_page()
        session.open_other_window()
        session.window.activate()
        session.type_into_page("w")
        self.assertIsNone(session.a11y.focused_button())


class EscapeKey(ProgramTestCase):

    def test_escape_with_a_modifier_does_not_close(self):
        session = self.session
        session.a11y.wait_for_focus(LABELS[0])
        for step, key in enumerate(["shift+Escape", "ctrl+Escape"], start=1):
            with self.subTest(key=key):
                session.window.key(key)
                # Keys are handled in order: once Tab has moved the focus, the Esc before it is done.
                session.window.key("Tab")
                session.a11y.wait_for_focus(LABELS[step])
                self.assertIsNone(session.program.poll())

    def test_escape_closes_while_the_page_has_the_focus(self):
        session = self.session
        session.wait_for_page()
        session.focus_page()
        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        session.assert_no_helpers_left()


if __name__ == "__main__":
    unittest.main()
