"""Starts in a poor setting: a home that cannot be written, no font for Chinese, and a command
line of 10,000 arguments."""

import os
import subprocess
import unittest

from harness import BUTTONS, CAPTION, DESIGN, FOOTER_TEXT, GAME_ENTRY_URL, TITLE, Session, start_session
from pages import ENTRY_COOKIE

SCREEN = (1920, 1080)
CHINESE_CHARACTER = "4e2d"  # 中
# The machine's fonts without any that has Chinese characters.
NO_CHINESE_FONTS = f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><pattern>
    <patelt name="charset"><charset><int>0x{CHINESE_CHARACTER}</int></charset></patelt>
  </pattern></rejectfont></selectfont>
</fontconfig>
"""
GREEN = DESIGN.footer.text_colour
RED = DESIGN.caption.text_colour


def end_with_escape(test, session):
    session.window.key("Escape")
    test.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
    session.assert_nothing_left()


class UnwritableHome(unittest.TestCase):

    def test_it_shows_the_game_and_keeps_the_players_data_in_memory_for_the_run(self):
        session = Session(SCREEN).start()
        self.addCleanup(session.close)
        session.start_program(read_only=(session.folders.home, session.folders.runtime))
        session.wait_for_window()
        session.wait_for_page()
        session.wait_for_beacon("visits/0")

        session.click_button("按钮1")
        session.wait_for_beacon("entry/2")
        session.wait_for_beacon("visits/1")
        self.assertEqual(session.proxy.cookies_sent(GAME_ENTRY_URL), [None, ENTRY_COOKIE])
        end_with_escape(self, session)


class NoChineseFont(unittest.TestCase):

    def fonts_for_chinese(self, env):
        return subprocess.run(["fc-list", ":charset=" + CHINESE_CHARACTER, "family"], env=env,
                              stdout=subprocess.PIPE, text=True, check=True).stdout.split()

    def test_the_window_shows_the_game_with_substitute_glyphs_at_the_design_places(self):
        session = Session(SCREEN).start()
        self.addCleanup(session.close)
        config = os.path.join(session.tmp, "no-chinese-fonts.conf")
        with open(config, "w") as f:
            f.write(NO_CHINESE_FONTS)
        self.assertTrue(self.fonts_for_chinese(session.env()), "the machine has no Chinese font to hide")
        self.assertEqual(self.fonts_for_chinese(session.env(FONTCONFIG_FILE=config)), [])

        session.start_program(env={"FONTCONFIG_FILE": config})
        session.wait_for_window()
        session.wait_for_page()
        self.assertEqual(session.window.property_bytes("_NET_WM_NAME").decode(), TITLE)
        self.assertEqual(session.a11y.buttons(), {label: rect for label, rect in BUTTONS.values()})

        image = session.window.screenshot()
        for label, (left, top, width, height) in BUTTONS.values():
            face = image.region(left + 4, top + 4, width - 8, height - 8)
            self.assertGreater(len(set(face)), 2, "button %s shows no text" % label)
        self.assertIn(RED, set(image.region(*CAPTION)), "the side panel's caption shows no text")
        footer_text = image.region(*FOOTER_TEXT)
        self.assertIn(GREEN, set(footer_text), "the footer shows no text")
        end_with_escape(self, session)


class TenThousandArguments(unittest.TestCase):

    def test_they_change_nothing(self):
        # Options that GTK, GDK and GLib would take, were they handed the command line, and others.
        options = ["--display=:4242", "--g-fatal-warnings", "--gtk-module=nothing", "--class=Other", "--name=other",
                   "--gdk-debug=all", "--sync", "http://www.kelvaro.com/", "-x", "", "中文", "--"]
        args = [options[i] if i < len(options) else "argument-%d" % i for i in range(10000)]
        session = start_session(self, SCREEN, args=args)
        self.assertEqual(session.window.property_bytes("_NET_WM_NAME").decode(), TITLE)
        self.assertNotIn("Other", session.window.property_text("WM_CLASS"))
        session.wait_for_page()
        session.browser.wait_for_urls(1)
        self.assertEqual(session.proxy.pages(), [GAME_ENTRY_URL])
        end_with_escape(self, session)


if __name__ == "__main__":
    unittest.main()
