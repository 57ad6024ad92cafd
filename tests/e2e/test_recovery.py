"""The game comes back by itself: when the game server cannot be reached, and when the engine's
page process dies."""

import http.server
import os
import re
import ssl
import subprocess
import threading
import time
import unittest

from harness import ARTIFACTS, DESIGN, GAME_ENTRY_URL, OWN_PAGE_BACKGROUND, Session, start_session, wait_until
from pages import PAGE_BACKGROUND, PAGE_LINK_CLIENT_POINT, SECOND_PAGE_BACKGROUND

GAME_HOST = DESIGN.game_host
TEXTS = DESIGN.texts
REFRESH = TEXTS["refresh"]
# The view's sentence on when it tries again, with the seconds as the group.
_before, _after = TEXTS["retry_later"].replace("{refresh}", REFRESH).split("{seconds}")
RETRY_IN = re.compile(re.escape(_before) + r"(\d+)" + re.escape(_after))
RELOAD_BY_HAND = TEXTS["reload_by_hand"].replace("{refresh}", REFRESH)


def dark_pixels(image, left, top, width, height):
    return sum(1 for r, g, b in image.region(left, top, width, height) if r + g + b < 300)


class GameServerUnreachable(unittest.TestCase):

    def setUp(self):
        self.session = Session()
        self.addCleanup(self.session.close)
        self.session.start()
        self.session.proxy.refuse()
        self.session.start_program()
        self.session.wait_for_window()

    def retry_in(self):
        match = RETRY_IN.search(self.session.a11y.page_text())
        return match and int(match.group(1))

    def test_the_view_says_why_and_the_game_comes_back_by_itself_or_at_once_on_refresh(self):
        session = self.session
        session.wait_for_own_page()
        text = session.a11y.wait_for_page_text(TEXTS["unreachable_heading"], GAME_HOST, TEXTS["refused_reason"])
        self.assertRegex(text, RETRY_IN)
        self.assertEqual(session.proxy.pages(), [])

        # Laid out where the window shows it: the heading near the client area's top left corner,
        # the side panel and the footer untouched.
        image = session.window.screenshot()
        self.assertGreater(dark_pixels(image, 30, 30, 400, 40), 50, "no heading seen at the top left")
        self.assertEqual(image.pixel(1000, 600), OWN_PAGE_BACKGROUND)
        self.assertNotEqual(image.pixel(1050, 200), OWN_PAGE_BACKGROUND)
        self.assertEqual(image.pixel(950, 644), (0, 0, 0))
        session.window.screenshot().save_png(os.path.join(ARTIFACTS, "unreachable.png"))

        # Tried again by itself: the pauses grow while the server stays away.
        self.assertIn(self.retry_in(), (2, 4))
        wait_until(lambda: (self.retry_in() or 0) >= 8, 30, lambda: "the pause to grow (%s)" % text)

        session.proxy.serve_again()
        session.wait_for_page(timeout=30)
        self.assertEqual(session.proxy.pages(), [GAME_ENTRY_URL])

        # Down again: the player's refresh does not wait for the next try.
        session.proxy.refuse()
        session.click_button("按钮1")
        session.wait_for_own_page()
        wait_until(lambda: (self.retry_in() or 0) >= 16, 40, "the pause to reach 16 s")
        session.proxy.serve_again()
        clicked = time.monotonic()
        session.click_button("按钮1")
        session.wait_for_entry_requests(2, timeout=10)
        self.assertLess(session.proxy.requests[-1][0] - clicked, 10)
        session.wait_for_page()

    def test_a_page_the_server_answers_is_shown_as_it_comes(self):
        session = self.session
        session.wait_for_own_page()
        session.proxy.serve_again()
        session.wait_for_page(timeout=30)
        session.window.click(*PAGE_LINK_CLIENT_POINT)  # to the second page, and from there to a missing one
        session.wait_for_pixel((500, 300), SECOND_PAGE_BACKGROUND)
        session.window.click(*PAGE_LINK_CLIENT_POINT)
        wait_until(lambda: any(url.endswith("/missing.html") for url in session.proxy.pages()), 10,
                   "the missing page to be asked for")
        session.wait_for_pixel((500, 300), (255, 255, 255))  # the server's 404 page, white
        self.assertNotIn(TEXTS["unreachable_heading"], session.a11y.page_text())


class CertificateNotTrusted(unittest.TestCase):

    def test_a_certificate_error_is_never_let_through(self):
        session = Session()
        self.addCleanup(session.close)
        session.start()
        url = self.serve_https_with_a_self_signed_certificate(session.tmp)
        session.proxy.redirects[GAME_ENTRY_URL] = url
        # Straight to the server, as a player's engine would reach it.
        session.start_program(env={"no_proxy": "127.0.0.1"})
        session.wait_for_window()
        session.wait_for_own_page()
        host = url.split("/")[2]
        session.a11y.wait_for_page_text(TEXTS["unreachable_heading"], host, TEXTS["certificate_reason"])
        self.assertEqual(self.served, [], "the page behind the untrusted certificate was loaded")

    def serve_https_with_a_self_signed_certificate(self, folder):
        key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "certificate.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-keyout", key, "-out", certificate], check=True, capture_output=True)
        self.served = []
        served = self.served

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                served.append(self.path)
                self.send_response(200)
                self.end_headers()

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass  # the engine hangs up on the handshake

        server = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return "https://127.0.0.1:%d/game.html" % server.server_address[1]


class PageProcessDies(unittest.TestCase):

    def test_the_page_comes_back_three_times_then_the_view_says_why_and_refresh_still_works(self):
        session = start_session(self, (1920, 1080))
        session.wait_for_page()
        loads = lambda: sum(1 for b in session.proxy.beacons() if b.startswith("viewport/"))  # noqa: E731
        self.assertEqual(loads(), 1)

        for reload in (2, 3, 4):
            session.program.kill_page_process()
            wait_until(lambda: loads() == reload, 20, lambda: "load %d of the page (have %d)" % (reload, loads()))
            session.wait_for_page()
            self.assertIsNone(session.program.poll(), "the program went down with its page")

        session.program.kill_page_process()
        session.wait_for_own_page()
        session.a11y.wait_for_page_text(TEXTS["page_ended_heading"], GAME_HOST, TEXTS["crashed_reason"], RELOAD_BY_HAND)
        self.assertNotRegex(session.a11y.page_text(), RETRY_IN)
        session.window.screenshot().save_png(os.path.join(ARTIFACTS, "page-process-ended.png"))
        self.assertEqual(session.proxy.count(GAME_ENTRY_URL), 4)
        self.assertEqual(loads(), 4)

        session.click_button("按钮1")
        session.wait_for_entry_requests(5)
        session.wait_for_page()
        self.assertEqual(session.window.screenshot().pixel(500, 400), PAGE_BACKGROUND)
        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())


if __name__ == "__main__":
    unittest.main()
