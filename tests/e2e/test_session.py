"""One whole run as a player has it, from start to close: the page, every button, the keys, the
page's own requests and the close. The build with the sanitizers runs this module too, where any
report of theirs ends the program with a code other than 0."""

import unittest

from harness import GAME_ENTRY_URL, LABELS, MAKER_SITE_URL, TAB_ORDER, start_session
from pages import PAGE_ALERT_CLIENT_POINT, PAGE_POPUP_CLIENT_POINT, POPUP_URL

SANITIZER_REPORTS = ("AddressSanitizer", "LeakSanitizer", "runtime error:")


class WholeRun(unittest.TestCase):

    def test_start_clicks_keys_and_close(self):
        session = start_session(self, (1920, 1080))
        session.wait_for_page()
        session.browser.wait_for_urls(1)

        for name in TAB_ORDER:
            session.click_button(name)
        session.wait_for_entry_requests(2)
        session.wait_for_page()
        session.browser.wait_for_urls(1 + len(TAB_ORDER) - 1)

        session.window.click(*PAGE_POPUP_CLIENT_POINT)
        session.browser.wait_for_urls(len(TAB_ORDER) + 1)
        session.window.click(*PAGE_ALERT_CLIENT_POINT)
        session.wait_for_beacon("after-alert")

        session.focus_page()
        session.type_into_page("a")
        session.window.key("Tab")
        session.a11y.wait_for_focus(LABELS[0])
        session.window.key("shift+Tab")
        session.a11y.wait_for_focus(LABELS[-1])
        session.window.key("space")
        session.browser.wait_for_urls(len(TAB_ORDER) + 2)

        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        session.assert_no_helpers_left()
        output = session.program.output()
        for report in SANITIZER_REPORTS:
            self.assertNotIn(report, output)
        urls = [url for _, url in session.browser.urls()]
        self.assertEqual(urls[0], MAKER_SITE_URL)
        self.assertIn(POPUP_URL, urls)
        self.assertEqual(session.proxy.count(GAME_ENTRY_URL), 2)


if __name__ == "__main__":
    unittest.main()
