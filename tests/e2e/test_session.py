"""One whole run as a player has it, from start to close: the page, every button, the keys, the
page's own requests and the close. The build with the sanitizers runs this module too, where any
report of theirs ends the program with a code other than 0."""

import unittest

from harness import (BUTTONS, GAME_ENTRY_URL, MAKER_SITE_URL, PAGE_ALERT_CLIENT_POINT, PAGE_POPUP_CLIENT_POINT,
                     POPUP_URL, TAB_ORDER, start_session)

LABELS = [BUTTONS[name][0] for name in TAB_ORDER]
SANITIZER_REPORTS = ("AddressSanitizer", "LeakSanitizer", "runtime error:")


class WholeRun(unittest.TestCase):

    def test_start_clicks_keys_and_close(self):
        session = start_session(self, (1920, 1080))
        session.wait_for_page()
        session.wait_for_browser_urls(1)

        for name in TAB_ORDER:
            session.click_button(name)
        session.wait_for_entry_requests(2)
        session.wait_for_page()
        session.wait_for_browser_urls(1 + len(TAB_ORDER) - 1)

        session.click(*PAGE_POPUP_CLIENT_POINT)
        session.wait_for_browser_urls(len(TAB_ORDER) + 1)
        session.click(*PAGE_ALERT_CLIENT_POINT)
        session.wait_for_beacon("after-alert")

        session.focus_page()
        session.type_into_page("a")
        session.key("Tab")
        session.wait_for_focus(LABELS[0])
        session.key("shift+Tab")
        session.wait_for_focus(LABELS[-1])
        session.key("space")
        session.wait_for_browser_urls(len(TAB_ORDER) + 2)

        session.key("Escape")
        self.assertEqual(session.wait_for_exit(), 0, session.program_output())
        session.assert_no_helpers_left()
        output = session.program_output()
        for report in SANITIZER_REPORTS:
            self.assertNotIn(report, output)
        urls = [url for _, url in session.browser_urls()]
        self.assertEqual(urls[0], MAKER_SITE_URL)
        self.assertIn(POPUP_URL, urls)
        self.assertEqual(session.proxy.count(GAME_ENTRY_URL), 2)


if __name__ == "__main__":
    unittest.main()
