"""A hostile page cannot block, nag or move the player: script dialogs, pleas to stay, log-in
prompts and permission requests are answered without a dialog, and requests to change the window
leave it exactly as it is."""

import unittest

from harness import OUTER_SIZE, VIEW_AREA, Answer, assert_stays
from pages import ORIGIN_MARK, SECOND_PAGE_BACKGROUND, css
from hostile import BOX, GAME_SITE, HOSTILE_SITE, js, page, spot, start_with_page, wait_for_beacons
from sound_server import SoundServer


class ScriptDialogs(unittest.TestCase):

    def test_dialogs_in_loops_of_a_hundred_show_nothing_and_the_page_runs_on(self):
        loops = [
            ("alert", "for (var i = 0; i < 100; i++) alert(i); beacon('alert/done')", "alert/done"),
            ("confirm", "var yes = 0; for (var i = 0; i < 100; i++) if (confirm(i)) yes++; beacon('confirm/' + yes)",
             "confirm/0"),
            ("prompt", "var given = 0; for (var i = 0; i < 100; i++) if (prompt(i, 'x') !== null) given++;"
                       " beacon('prompt/' + given)", "prompt/0"),
        ]
        session = start_with_page(self, page([script for _, script, _ in loops]))
        before = session.window.screenshot()
        for i, (what, _, answer) in enumerate(loops):
            with self.subTest(what):
                session.window.click(*spot(i))
                session.wait_for_beacon(answer)
                self.assertEqual(session.x.client_windows(), [session.window])
                # A dialog of the engine's own would dim the whole view.
                self.assertIsNone(before.changes(session.window.screenshot(), *VIEW_AREA))

    def test_a_page_that_asks_to_be_kept_is_left_without_a_question(self):
        keep = ("for (var i = 0; i < 100; i++) addEventListener('beforeunload', function (e) {"
                " e.preventDefault(); e.returnValue = 'stay'; return 'stay'; });"
                " onbeforeunload = function () { return 'stay'; }; beacon('keep-me/' + performance.timeOrigin)")
        leave = "location.href = %s" % js(HOSTILE_SITE + "elsewhere.html")
        session = start_with_page(self, page([keep, leave], script="beacon('loaded')"),
                                  {HOSTILE_SITE + "elsewhere.html":
                                   Answer('<body style="background:%s"></body>' % css(SECOND_PAGE_BACKGROUND))})

        def ask_to_be_kept():
            asked = len([b for b in session.proxy.beacons() if b.startswith("keep-me/")])
            session.window.click(*spot(0))
            wait_for_beacons(session, "keep-me/", asked + 1)

        with self.subTest("the player's refresh"):
            ask_to_be_kept()
            session.click_button("按钮1")
            session.wait_for_entry_requests(2)
            wait_for_beacons(session, "loaded", 2)
            session.wait_for_page()
        with self.subTest("the page's own navigation"):
            ask_to_be_kept()
            session.window.click(*spot(1))
            session.wait_for_pixel((0, 0), SECOND_PAGE_BACKGROUND)
        self.assertEqual(session.x.client_windows(), [session.window])


class LogInPrompts(unittest.TestCase):

    def test_an_authentication_challenge_shows_no_dialog(self):
        challenge = [("WWW-Authenticate", 'Basic realm="game"')]
        still_there = "setTimeout(function () { beacon('still-there/%s') }, 500)"
        cases = [
            ("in a frame", "document.getElementById('frame').src = %s; %s"
             % (js(HOSTILE_SITE + "locked.html"), still_there % "frame"), "still-there/frame"),
            ("for the page", "location.href = %s; %s" % (js(HOSTILE_SITE + "locked.html"), still_there % "page"),
             "still-there/page"),
            ("for a request of the script", "fetch(%s).then(function (r) { beacon('fetched/' + r.status) },"
                                            " function (e) { beacon('fetched/' + e.name) })"
             % js(GAME_SITE + "locked.json"), "fetched/"),
        ]
        session = start_with_page(
            self, page([script for _, script, _ in cases],
                       body='<iframe id="frame" style="left:600px; top:500px; width:300px; height:60px"></iframe>'),
            {HOSTILE_SITE + "locked.html": Answer("<b>locked</b>", status=401, headers=challenge),
             GAME_SITE + "locked.json": Answer("{}", status=401, content_type="application/json", headers=challenge)})
        before = session.window.screenshot()
        above_the_frame = (0, 0, VIEW_AREA[2], 400)  # the frame shows the answer
        for i, (what, _, answer) in enumerate(cases):
            with self.subTest(what):
                session.window.click(*spot(i))
                wait_for_beacons(session, answer, 1)
                self.assertEqual(session.x.client_windows(), [session.window])
                self.assertIsNone(before.changes(session.window.screenshot(), *above_the_frame))
        self.assertEqual(session.proxy.count(HOSTILE_SITE + "locked.html"), 2)


class Permissions(unittest.TestCase):

    def test_every_permission_request_is_refused_without_a_dialog(self):
        requests = [
            ("geolocation", "navigator.geolocation.getCurrentPosition(function () { beacon('geolocation/granted') },"
                            " function (e) { beacon('geolocation/refused/' + e.code) })", "geolocation/refused/1"),
            ("notifications", "Notification.requestPermission().then(function (p) { beacon('notifications/' + p) })",
             "notifications/denied"),
            ("microphone", "navigator.mediaDevices.getUserMedia({audio: true}).then("
                                      "function () { beacon('media/granted') },"
                                      " function (e) { beacon('media/refused/' + e.name) })",
             "media/refused/NotAllowedError"),
            ("reading the clipboard", "navigator.clipboard.readText().then(function (t) { beacon('clipboard/' + t) },"
                                      " function (e) { beacon('clipboard/refused/' + e.name) })",
             "clipboard/refused/NotAllowedError"),
            ("pointer lock", "document.onpointerlockchange = function () { beacon('pointer-lock/locked') };"
                             " document.onpointerlockerror = function () { beacon('pointer-lock/refused') };"
                             " document.body.requestPointerLock()", "pointer-lock/refused"),
            ("asking what is allowed", "navigator.permissions.query({name: 'geolocation'}).then("
                                       "function (s) { beacon('query/' + s.state) })", "query/denied"),
        ]
        # The proxy's own loopback address is an origin the engine counts as secure, the only kind
        # that may ask for these; the entry page sends the view there.
        secure = lambda own: own + "/secure.html"
        session = start_with_page(
            self, lambda own: page(script="location.replace(%s)" % js(secure(own))),
            lambda own: {secure(own): Answer(page([script for _, script, _ in requests],
                                                script="beacon('secure/' + isSecureContext)"))},
            before_start=lambda session: self.addCleanup(SoundServer(session, microphone=True).close))
        session.wait_for_beacon("secure/true")
        # The page that asks is drawn in place of the one that sent the view there.
        session.wait_for_pixel(spot(len(requests) - 1), BOX)
        before = session.window.screenshot()
        for i, (what, _, answer) in enumerate(requests):
            with self.subTest(what):
                session.window.click(*spot(i))
                session.wait_for_beacon(answer)
                self.assertEqual(session.x.client_windows(), [session.window])
                self.assertIsNone(before.changes(session.window.screenshot(), *VIEW_AREA))



class WindowChanges(unittest.TestCase):

    def test_a_page_cannot_fill_the_screen_with_resize_move_or_close_the_window(self):
        requests = [
            ("full screen", "var page = document.documentElement;"
                            " if (!page.requestFullscreen) beacon('fs/unavailable');"
                            " else page.requestFullscreen().then(function () { beacon('fs/granted') },"
                            " function () { beacon('fs/refused') })", "fs/"),
            ("full screen for a video", "try { document.getElementById('video').webkitEnterFullscreen() }"
                                        " catch (e) {} beacon('video-fs/asked')", "video-fs/asked"),
            ("resizing and moving", "resizeTo(300, 200); moveTo(0, 0); resizeBy(-50, -50); moveBy(40, 40);"
                                    " beacon('moved')", "moved"),
            # The engine cancels the loads under way when a page closes itself, a beacon's too:
            # the page tells a moment later that it still runs.
            ("closing", "window.close(); setTimeout(function () { beacon('closed') }, 300)", "closed"),
        ]
        session = start_with_page(self, page(
            [script for _, script, _ in requests],
            body='<video id="video" style="left:600px; top:500px; width:160px; height:90px; background:#000"></video>'))
        frame = session.window.frame()
        placed = frame.geometry()
        client = session.window.geometry()
        self.assertEqual(placed[2:4], OUTER_SIZE)

        def unchanged():
            return (frame.geometry() == placed and session.window.geometry() == client
                    and "_NET_WM_STATE_FULLSCREEN" not in session.window.property_text("_NET_WM_STATE")
                    and session.x.client_windows() == [session.window] and session.program.poll() is None)

        for i, (what, _, answer) in enumerate(requests):
            with self.subTest(what):
                session.window.click(*spot(i))
                wait_for_beacons(session, answer, 1)
                # Whatever the window manager would do takes a moment.
                assert_stays(unchanged, 1.0, "the window as it was placed, %s" % (placed,))
        self.assertNotIn("fs/granted", session.proxy.beacons())
        session.wait_for_pixel((0, 0), ORIGIN_MARK)


if __name__ == "__main__":
    unittest.main()
