"""The program on a desktop that scales windows by 2, as high-DPI desktops do: the same window
in the desktop's pixels, drawn at the screen's own resolution."""

import os
import unittest

from harness import (ARTIFACTS, BUTTONS, DESIGN, FOOTER, FOOTER_BAND, FOOTER_FRAME, FOOTER_TEXT, GAME_ENTRY_URL, LABELS,
                     OUTER_SIZE, VIEW_AREA, Session, SharedProgramTestCase, start_session, wait_until)
from pages import HIDDEN_CORNER, ORIGIN_MARK, PAGE_BACKGROUND, PAGE_LINK_CLIENT_POINT, RIGHT_EDGE_MARK

SCALE = 2
SCREEN = (3840, 2160)
ENV = {"GDK_SCALE": str(SCALE)}
# The tallest game view the engine can draw at this scale: its frames take at most 32767 device rows.
DRAWABLE_ROWS = 32767 // SCALE
GREEN = FOOTER.text_colour
BLACK = (0, 0, 0)


def device(value):
    return SCALE * value


def end_with_escape(test, session):
    session.window.key("Escape")
    test.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
    session.assert_nothing_left()


def stretched(image, left, top, width, height):
    """Whether a region looks like a picture drawn at 1 and enlarged: every 2 x 2 block one colour."""
    return all(len(set(image.region(x, y, SCALE, SCALE))) == 1
               for y in range(top - top % SCALE, top + height, SCALE)
               for x in range(left - left % SCALE, left + width, SCALE))


class WindowAtScale2(SharedProgramTestCase):
    screen = SCREEN
    program_env = ENV

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session.wait_for_page()
        cls.image = cls.session.window.screenshot()
        frame = cls.session.window.frame()
        frame.screenshot().save_png(os.path.join(ARTIFACTS, "high-dpi-window.png"))

    def test_outer_frame_is_the_design_size_in_the_desktops_pixels_and_centred(self):
        left, top, width, height, border = self.session.window.frame().geometry()
        self.assertEqual((left, top), (device(411), device(195)))
        self.assertEqual(width + 2 * border, device(OUTER_SIZE[0]))
        # The window manager's frame need not be a whole number of the desktop's pixels; the
        # client area takes the whole ones that fit.
        self.assertLess(device(OUTER_SIZE[1]) - (height + 2 * border), SCALE)
        self.assertGreaterEqual(device(OUTER_SIZE[1]) - (height + 2 * border), 0)
        client = self.session.window.size()
        self.assertEqual((client[0] % SCALE, client[1] % SCALE), (0, 0), client)

    def test_game_view_shows_the_page_from_its_column_8_row_32_at_the_screens_resolution(self):
        self.assertEqual(self.session.proxy.pages()[0], GAME_ENTRY_URL)
        # As tall as the engine can draw; a page that tall does not scroll.
        self.session.wait_for_beacon("viewport/%dx%d" % (DESIGN.game_view.width, DRAWABLE_ROWS))
        image = self.image
        self.assertEqual(set(image.region(0, 0, device(10), device(10))), {ORIGIN_MARK})
        self.assertEqual(image.pixel(device(10), 0), PAGE_BACKGROUND)
        self.assertEqual(image.pixel(0, device(10)), PAGE_BACKGROUND)
        # The test page is taller than the view here, so the engine's scroll indicator lies over
        # the view's right edge, and over the mark there.
        mark = set(image.region(device(1008), device(100 - 32), device(8), device(40)))
        self.assertIn(RIGHT_EDGE_MARK, mark)
        self.assertNotIn(PAGE_BACKGROUND, mark)
        self.assertNotIn(HIDDEN_CORNER, set(image.region(*map(device, VIEW_AREA))))
        self.assertNotIn(image.pixel(device(VIEW_AREA[2]), device(200)), (PAGE_BACKGROUND, RIGHT_EDGE_MARK))
        self.assertEqual(image.pixel(device(VIEW_AREA[2]) - 1, device(200)), PAGE_BACKGROUND)

        # The link's text is drawn at the screen's resolution, not enlarged.
        x, y = PAGE_LINK_CLIENT_POINT
        link = (device(x - 100), device(y - 20), device(200), device(40))
        self.assertGreater(len(set(image.region(*link))), 2, "the link shows no text")
        self.assertFalse(stretched(image, *link), "the page is an enlarged picture")

    def test_footer_is_painted_across_the_window_below_the_view(self):
        image = self.image
        for row in range(FOOTER.top, FOOTER.top + FOOTER_FRAME):
            for y in (device(row), device(row) + 1):
                self.assertEqual(set(image.region(0, y, device(VIEW_AREA[2]), 1)), {FOOTER_BAND[row - FOOTER.top]},
                                 "footer row %d" % y)
        text = tuple(map(device, FOOTER_TEXT))
        ink = [(x, y) for y in range(text[1], text[1] + text[3]) for x in range(0, text[2])
               if image.pixel(x, y) != BLACK]
        self.assertIn(GREEN, {image.pixel(x, y) for x, y in ink})
        self.assertTrue(all(image.pixel(x, y)[0] == 0 == image.pixel(x, y)[2] for x, y in ink),
                        "the footer's text area shows something other than green on black")
        self.assertLessEqual(min(x for x, _ in ink), SCALE, "the footer text does not start at the left edge")
        self.assertGreater(max(x for x, _ in ink), device(800), "the footer text does not run across")
        self.assertFalse(stretched(image, *text), "the footer is an enlarged picture")

    def test_buttons_stand_at_twice_their_places_with_borders_of_two_screen_pixels(self):
        self.assertEqual(self.session.a11y.buttons(), {label: rect for label, rect in BUTTONS.values()})
        image = self.image
        for label, (left, top, width, height) in BUTTONS.values():
            with self.subTest(label):
                middle_y = device(top) + height
                middle_x = device(left) + width
                edges = {
                    "left": [(device(left) - 1, middle_y), (device(left), middle_y), (device(left) + 1, middle_y),
                             (device(left) + 2, middle_y)],
                    "right": [(device(left + width), middle_y), (device(left + width) - 1, middle_y),
                              (device(left + width) - 2, middle_y), (device(left + width) - 3, middle_y)],
                    "top": [(middle_x, device(top) - 1), (middle_x, device(top)), (middle_x, device(top) + 1),
                            (middle_x, device(top) + 2)],
                    "bottom": [(middle_x, device(top + height)), (middle_x, device(top + height) - 1),
                               (middle_x, device(top + height) - 2), (middle_x, device(top + height) - 3)],
                }
                for edge, (outside, first, second, inside) in edges.items():
                    border = image.pixel(*first)
                    self.assertEqual(image.pixel(*second), border, edge)
                    self.assertNotEqual(image.pixel(*outside), border, edge + " outside")
                    self.assertNotEqual(image.pixel(*inside), border, edge + " inside")


class ScaleChangesWhileTheGameRuns(unittest.TestCase):

    def test_the_window_grows_in_place_and_the_view_is_drawn_at_the_new_scale(self):
        # The settings are the display's: this session has a display of its own.
        session = Session(SCREEN, shared=False).start()
        self.addCleanup(session.close)
        settings = session.start_settings(scale=1)
        session.start_program()
        session.wait_for_window()
        session.wait_for_page()
        frame = session.window.frame()
        left, top, width, _, _ = frame.geometry()
        self.assertEqual(width, OUTER_SIZE[0])

        settings.set_window_scale(SCALE)
        wait_until(lambda: frame.geometry()[2] == device(OUTER_SIZE[0]), 10,
                   lambda: "the window to grow to the new scale (it is %s)" % (frame.geometry(),))
        self.assertEqual(frame.geometry()[:2], (left, top))
        session.wait_for_pixel((device(10) - 1, device(10) - 1), ORIGIN_MARK)
        image = session.window.screenshot()
        self.assertEqual(image.pixel(device(10), 0), PAGE_BACKGROUND)
        self.assertEqual(set(image.region(0, device(FOOTER.top), device(VIEW_AREA[2]), 1)), {FOOTER_BAND[0]})
        end_with_escape(self, session)


class KeysAndClicksAtScale2(unittest.TestCase):

    def test_tab_walks_the_buttons_a_click_reloads_and_escape_closes(self):
        session = start_session(self, SCREEN, env=ENV)
        session.wait_for_page()
        session.a11y.wait_for_focus(LABELS[0])
        session.window.key("Tab")
        session.a11y.wait_for_focus(LABELS[1])
        session.window.key("shift+Tab")
        session.a11y.wait_for_focus(LABELS[0])

        left, top, width, height = BUTTONS["按钮1"][1]
        session.window.click(device(left) + width, device(top) + height)
        session.wait_for_entry_requests(2)

        end_with_escape(self, session)


if __name__ == "__main__":
    unittest.main()
