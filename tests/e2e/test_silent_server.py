"""A game server that takes the connection and says nothing: the game view does not stay blank."""

import time
import unittest

from harness import GAME_ENTRY_URL
from stuck import GAME_HOST, TEXTS, loads, report, start


class ServerThatNeverAnswers(unittest.TestCase):

    def test_the_view_says_the_server_did_not_answer_and_loads_the_game_once_it_does(self):
        session = start(self, before_start=lambda s: s.proxy.silence(GAME_ENTRY_URL, 2))
        asked = session.proxy.first_request(GAME_ENTRY_URL) or time.monotonic()
        session.wait_for_own_page(timeout=45)
        report("request to own page", time.monotonic() - asked)
        session.a11y.wait_for_page_text(TEXTS["unreachable_heading"], GAME_HOST, TEXTS["no_response_reason"])

        # The second try waits as long again; the third is answered and the game shows by itself.
        session.wait_for_page(timeout=90)
        self.assertEqual(session.proxy.count(GAME_ENTRY_URL), 3)
        self.assertEqual(len(loads(session)), 1)
        first, second, third = [t for t, url in session.proxy.requests if url == GAME_ENTRY_URL]
        self.assertGreaterEqual(second - first, 30 + 2 - 1)
        self.assertGreaterEqual(third - second, 30 + 4 - 1)


if __name__ == "__main__":
    unittest.main()
