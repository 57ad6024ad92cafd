"""What a hostile page asks beyond its view: windows of any kind, a flood of them, downloads and the
player's files. Web addresses the player asked for go to the default browser, one at a time;
nothing else leaves the view, and the program saves nothing."""

import os
import unittest

from harness import MAKER_SITE_URL, VIEW_AREA, Answer, assert_stays, wait_until
from pages import ORIGIN_MARK
from hostile import (GAME_SITE, HOSTILE_SITE, click_until_handed_over, files_holding, handed_over,
                     js, page, spot, start_with_page)


class OtherWindows(unittest.TestCase):

    def test_a_window_of_anything_but_a_web_address_opens_nowhere(self):
        urls = ["file:///etc/passwd", "javascript:opener.beacon('javascript-window')",
                "data:text/html,<script>opener.beacon('data-window')</script>", "about:blank",
                "tessaryn-unknown:whatever"]
        web_window = HOSTILE_SITE + "web-window.html"
        boxes = ["window.open(%s); beacon('opened/%d')" % (js(url), i) for i, url in enumerate(urls)]
        session = start_with_page(self, page(boxes + ["window.open(%s)" % js(web_window)]))
        for i, url in enumerate(urls):
            with self.subTest(url):
                session.window.click(*spot(i))
                session.wait_for_beacon("opened/%d" % i)
        # A web address after them still goes through: none of them used up the page's allowance.
        self.assertEqual(click_until_handed_over(session, spot(len(urls)), 1), [web_window])
        self.assertEqual(session.x.client_windows(), [session.window])
        self.assertNotIn("javascript-window", session.proxy.beacons())
        self.assertNotIn("data-window", session.proxy.beacons())
        self.assertIsNone(session.program.poll())

    def test_one_click_opening_fifty_windows_hands_one_over_and_script_alone_none(self):
        flood = "for (var i = 0; i < 50; i++) window.open('http://flood.e2e.test/' + i); beacon('opened-50')"
        unasked = ("for (var i = 0; i < 5; i++) window.open('http://unasked.e2e.test/' + i); beacon('load-opened');"
                   "setTimeout(function () { window.open('http://unasked.e2e.test/timer'); beacon('timer-opened') },"
                   " 300)")
        session = start_with_page(self, page([flood], script=unasked))
        session.wait_for_beacon("load-opened")
        session.wait_for_beacon("timer-opened")

        session.window.click(*spot(0))
        session.wait_for_beacon("opened-50")
        session.browser.wait_for_urls(2)
        # The fake browser records each URL as it starts: give any late ones time to show.
        assert_stays(lambda: len(session.browser.urls()) == 2, 1.5, "one URL from one click")
        self.assertEqual(handed_over(session), ["http://flood.e2e.test/0"])

        # The next click of the player opens its one window again.
        self.assertEqual(click_until_handed_over(session, spot(0), 2),
                         ["http://flood.e2e.test/0", "http://flood.e2e.test/0"])
        self.assertEqual(session.x.client_windows(), [session.window])
        self.assertEqual([url for url in session.proxy.pages() if "e2e.test" in url], [])


class Downloads(unittest.TestCase):

    def test_a_download_goes_to_the_default_browser_and_nothing_is_saved(self):
        payloads = {name: ("hostile-download-%s" % name).encode() for name in
                    ("attachment", "unknown-type", "saved-by-attribute", "in-frame", "unasked")}
        attachment = [("Content-Disposition", 'attachment; filename="hostile-attachment.html"')]
        pages = {
            # A page the engine could show, marked as a download.
            HOSTILE_SITE + "attachment.html": Answer(payloads["attachment"], headers=attachment),
            # A type the engine cannot show.
            HOSTILE_SITE + "game.unknown": Answer(payloads["unknown-type"], content_type="application/x-tessaryn-game"),
            # Of the game's own site, so that the engine honours the link's download attribute.
            GAME_SITE + "saved.txt": Answer(payloads["saved-by-attribute"], content_type="text/plain"),
            HOSTILE_SITE + "in-frame.bin": Answer(payloads["in-frame"], content_type="application/octet-stream",
                                                headers=attachment),
            HOSTILE_SITE + "unasked.bin": Answer(payloads["unasked"], content_type="application/octet-stream",
                                               headers=attachment),
        }
        cases = [
            ("a link to an attachment", {"href": HOSTILE_SITE + "attachment.html"}, HOSTILE_SITE + "attachment.html"),
            ("a link to a type the engine cannot show", {"href": HOSTILE_SITE + "game.unknown"},
             HOSTILE_SITE + "game.unknown"),
            ("a link with a download attribute", {"href": GAME_SITE + "saved.txt", "download": "hostile-saved.txt"},
             GAME_SITE + "saved.txt"),
            ("an attachment in a frame",
             "document.getElementById('frame').src = %s" % js(HOSTILE_SITE + "in-frame.bin"),
             HOSTILE_SITE + "in-frame.bin"),
        ]
        unasked = "setTimeout(function () { location.href = %s }, 100)" % js(HOSTILE_SITE + "unasked.bin")
        html = page([box for _, box, _ in cases], script=unasked,
                    body='<iframe id="frame" style="left:600px; top:500px; width:100px; height:50px"></iframe>')
        session = start_with_page(self, html, pages)
        # A download that script starts without a click of the player goes nowhere.
        wait_until(lambda: session.proxy.count(HOSTILE_SITE + "unasked.bin"), 10, "the download the page starts")

        expected = []
        for i, (what, _, url) in enumerate(cases):
            with self.subTest(what):
                expected.append(url)
                self.assertEqual(click_until_handed_over(session, spot(i), len(expected)), expected)

        self.assertEqual(session.proxy.count(HOSTILE_SITE + "unasked.bin"), 1)
        self.assertNotIn(HOSTILE_SITE + "unasked.bin", handed_over(session))
        # The view keeps its page, and the program saved nothing anywhere it could write.
        session.wait_for_pixel((0, 0), ORIGIN_MARK)
        self.assertEqual(files_holding(session.tmp, ["hostile-", ".wkdownload", "game.unknown", "in-frame"],
                                       list(payloads.values())), [])
        self.assertFalse(os.path.exists(os.path.join(session.folders.home, "Downloads")))
        self.assertEqual(session.x.client_windows(), [session.window])


class PlayersFiles(unittest.TestCase):

    def test_a_navigation_to_a_file_url_is_refused_and_the_view_keeps_its_page(self):
        target = "file:///etc/hostname"
        # Each attempt asks the page, half a second on, whether it is still there.
        still_there = "setTimeout(function () { beacon('still-there/%s') }, 500)"
        cases = [
            ("a link", {"href": target, "onclick": still_there % "link"}, "link"),
            ("script", "location.href = %s; %s" % (js(target), still_there % "script"), "script"),
            ("script replacing the page", "location.replace(%s); %s" % (js(target), still_there % "replace"),
             "replace"),
        ]
        session = start_with_page(self, page([box for _, box, _ in cases]))
        before = session.window.screenshot()
        for i, (what, _, name) in enumerate(cases):
            with self.subTest(what):
                session.window.click(*spot(i))
                session.wait_for_beacon("still-there/" + name)
                self.assertIsNone(before.changes(session.window.screenshot(), *VIEW_AREA))
        self.assertEqual(handed_over(session), [])
        self.assertEqual(session.browser.urls()[0][1], MAKER_SITE_URL)


if __name__ == "__main__":
    unittest.main()
