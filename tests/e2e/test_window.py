"""The main window as the desktop sees it: place, size, frame, title, icon and what it shows."""

import os
import re
import unittest

from harness import (ARTIFACTS, BUTTONS, CAPTION, DESIGN, FOOTER, FOOTER_BAND, FOOTER_FRAME, FOOTER_TEXT, GAME_ENTRY_URL,
                     OUTER_SIZE, TITLE, VIEW_AREA, ProgramTestCase, Session, SharedProgramTestCase, start_session,
                     wait_until)
from pages import HIDDEN_CORNER, ORIGIN_MARK, PAGE_BACKGROUND, RIGHT_EDGE_MARK

GREEN = FOOTER.text_colour
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = DESIGN.caption.text_colour
MWM_FUNC_MOVE, MWM_FUNC_CLOSE = 4, 32
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 32, 64


def outer_size(frame):
    _, _, width, height, border = frame.geometry()
    return (width + 2 * border, height + 2 * border)


def inside(point, rect):
    x, y = point
    left, top, width, height = rect
    return left <= x < left + width and top <= y < top + height


class WindowOnFullHdScreen(SharedProgramTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session.wait_for_page()
        cls.image = cls.session.window.screenshot()
        cls.width, cls.height = cls.image.width, cls.image.height
        frame = cls.session.window.frame()
        frame.screenshot().save_png(os.path.join(ARTIFACTS, "window.png"))

    def test_outer_frame_is_centred_at_exactly_its_size(self):
        frame = self.session.window.frame()
        self.assertEqual(outer_size(frame), OUTER_SIZE)
        self.assertEqual(frame.geometry()[:2], (411, 195))
        extents = self.session.window.property_cardinals("_NET_FRAME_EXTENTS")
        client = self.session.window.size()
        self.assertEqual((client[0] + extents[0] + extents[1], client[1] + extents[2] + extents[3]), OUTER_SIZE)

    def test_title_is_exact_with_its_twenty_spaces(self):
        name = self.session.window.property_bytes("_NET_WM_NAME")
        self.assertEqual(name.decode("utf-8"), TITLE)

    def test_frame_is_fixed_with_move_and_close_only(self):
        window = self.session.window
        hints = window.property_text("WM_NORMAL_HINTS")
        minimum = re.search(r"minimum size: (\d+) by (\d+)", hints)
        maximum = re.search(r"maximum size: (\d+) by (\d+)", hints)
        self.assertTrue(minimum and maximum, hints)
        self.assertEqual(minimum.groups(), maximum.groups())
        self.assertEqual(tuple(map(int, minimum.groups())), self.session.window.size())

        flags, functions, decorations = window.property_cardinals("_MOTIF_WM_HINTS")[:3]
        self.assertTrue(flags & 1, "the hints must restrict the window's functions")
        self.assertEqual(functions, MWM_FUNC_MOVE | MWM_FUNC_CLOSE)
        if flags & 2:
            self.assertFalse(decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE))

        # What the window manager made of them.
        actions = window.property_text("_NET_WM_ALLOWED_ACTIONS")
        for allowed in ("_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"):
            self.assertIn(allowed, actions)
        for refused in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(refused, actions)

    def test_is_an_active_normal_top_level_window_with_a_taskbar_entry(self):
        window = self.session.window
        wait_until(lambda: self.session.x.active_window() == window, 10, "the window to be activated")
        self.assertNotIn("_NET_WM_WINDOW_TYPE_", window.property_text("_NET_WM_WINDOW_TYPE")
                         .replace("_NET_WM_WINDOW_TYPE_NORMAL", ""))
        self.assertIn("not found", window.property_text("WM_TRANSIENT_FOR"))
        state = window.property_text("_NET_WM_STATE")
        for unwanted in ("SKIP_TASKBAR", "ABOVE", "HIDDEN", "MAXIMIZED", "FULLSCREEN"):
            self.assertNotIn(unwanted, state)

    def test_icon_is_an_opaque_64_pixel_square(self):
        data = self.session.window.property_cardinals("_NET_WM_ICON")
        self.assertTrue(data, "the window has no icon")
        icons = {}
        while len(data) >= 2:
            width, height = data[0], data[1]
            icons[(width, height)] = data[2:2 + width * height]
            data = data[2 + width * height:]
        self.assertIn((64, 64), sorted(icons))
        pixels = icons[(64, 64)]
        self.assertTrue(all(p >> 24 == 0xFF for p in pixels), "the icon has transparent pixels")
        self.assertGreater(len({p & 0xFFFFFF for p in pixels}), 1, "the icon is blank")

    def test_game_view_shows_the_entry_page_from_its_column_8_row_32(self):
        self.assertEqual(self.session.proxy.pages()[0], GAME_ENTRY_URL)
        self.session.wait_for_beacon("viewport/%dx%d" % DESIGN.game_view.rect[2:])
        self.session.wait_for_beacon("visibility-at-start/visible")
        image = self.image
        self.assertEqual(set(image.region(0, 0, 10, 10)), {ORIGIN_MARK})
        self.assertEqual(image.pixel(10, 0), PAGE_BACKGROUND)
        self.assertEqual(image.pixel(0, 10), PAGE_BACKGROUND)
        self.assertEqual(set(image.region(1008, 100 - 32, 8, 40)), {RIGHT_EDGE_MARK})
        self.assertNotIn(HIDDEN_CORNER, set(image.region(*VIEW_AREA)))
        # The view ends at x 1016, where the window's own background shows between the buttons.
        self.assertNotIn(image.pixel(1016, 200), (PAGE_BACKGROUND, RIGHT_EDGE_MARK))
        self.assertEqual(image.pixel(1015, 200), PAGE_BACKGROUND)

    def test_buttons_stand_at_their_places_with_their_labels(self):
        self.assertEqual(self.session.a11y.buttons(), {label: rect for label, rect in BUTTONS.values()})

    def test_side_panel_shows_the_button_face_colour_and_the_red_caption(self):
        face = self.session.theme_colour("theme_bg_color")
        image = self.image
        button_rects = [rect for _, rect in BUTTONS.values()]
        strip = [(x, y) for y in range(0, VIEW_AREA[3]) for x in range(VIEW_AREA[2], self.width)
                 if not any(inside((x, y), r) for r in button_rects + [CAPTION])]
        self.assertEqual({image.pixel(x, y) for x, y in strip}, {face})

        left, top, width, height = CAPTION
        caption = [(x, y) for y in range(top, top + height) for x in range(left, min(left + width, self.width))]
        colours = {image.pixel(x, y) for x, y in caption}
        self.assertIn(RED, colours)
        self.assertIn(face, colours)
        ink = [(x, y) for x, y in caption if image.pixel(x, y) != face]
        self.assertTrue(all(image.pixel(x, y)[0] >= image.pixel(x, y)[1] for x, y in ink),
                        "the caption's text is not red")
        self.assertLessEqual(min(x for x, _ in ink), left + 2, "the caption is not left-aligned")

    def test_footer_frame_text_and_the_button_above_it(self):
        image, width, height = self.image, self.width, self.height

        text_left, text_top, text_width, text_height = FOOTER_TEXT
        bottom_band, right_band = text_top + text_height, text_left + text_width

        def expect_rows(rows, columns, colour_of):
            for y in rows:
                if y < height:
                    got = {image.pixel(x, y) for x in columns if x < width}
                    self.assertEqual(got, {colour_of(y)}, "footer row %d" % y)

        # The top band shows left of the side panel, the bottom band up to the right band.
        expect_rows(range(FOOTER.top, text_top), range(0, VIEW_AREA[2]), lambda y: FOOTER_BAND[y - FOOTER.top])
        expect_rows(range(bottom_band, bottom_band + FOOTER_FRAME), range(0, right_band),
                    lambda y: FOOTER_BAND[y - bottom_band])
        for x in range(right_band, min(right_band + FOOTER_FRAME, width)):
            got = {image.pixel(x, y) for y in range(text_top, min(bottom_band, height))}
            self.assertEqual(got, {FOOTER_BAND[x - right_band]}, "footer column %d" % x)
        # The right and bottom bands meet on the corner's diagonal.
        for y in range(bottom_band, min(bottom_band + FOOTER_FRAME, height)):
            for x in range(right_band, min(right_band + FOOTER_FRAME, width)):
                self.assertEqual(image.pixel(x, y), FOOTER_BAND[max(x - right_band, y - bottom_band)], (x, y))

        text = [(x, y) for y in range(text_top, min(bottom_band, height)) for x in range(text_left, right_band)]
        ink = [(x, y) for x, y in text if image.pixel(x, y) != BLACK]
        self.assertTrue(all(image.pixel(x, y)[0] == 0 == image.pixel(x, y)[2] for x, y in ink),
                        "the footer's text area shows something other than green on black")
        self.assertIn(GREEN, {image.pixel(x, y) for x, y in ink})
        self.assertLessEqual(min(x for x, _ in ink), 1, "the footer text does not start at x 0")
        self.assertGreater(max(x for x, _ in ink), 800, "the footer text is not one long line")

        # 按钮5 covers the top band where they overlap and looks there as 按钮4 does, apart from
        # its border, which the theme blends with what lies beneath.
        for dy in range(24, 31):
            self.assertEqual(image.region(1018, 600 + dy, 76, 1), image.region(1018, 560 + dy, 76, 1),
                             "按钮5 row %d" % (600 + dy))
        self.assertNotEqual(set(image.region(1018, 631, 76, 1)), {FOOTER_BAND[-1]})


class ButtonFaceFollowsTheDesktop(SharedProgramTestCase):
    program_env = {"GTK_THEME": "Adwaita:dark"}

    def test_background_takes_the_dark_themes_colour(self):
        dark = self.session.theme_colour("theme_bg_color", GTK_THEME="Adwaita:dark")
        self.assertNotEqual(dark, self.session.theme_colour("theme_bg_color"))
        image = self.session.window.screenshot()
        self.assertEqual(set(image.region(1020, 200, 70, 200)), {dark})
        caption = image.region(*CAPTION)
        self.assertEqual(max(set(caption), key=caption.count), dark)


class BeforeTheFirstPage(ProgramTestCase):
    hold_entry = True

    def test_game_view_is_a_blank_white_page_until_the_game_arrives(self):
        session = self.session
        session.wait_for_entry_requests(1)
        wait_until(lambda: set(session.window.screenshot().region(*VIEW_AREA)) == {WHITE}, 10,
                   "the game view to show a blank white page")
        session.proxy.release(GAME_ENTRY_URL)
        session.wait_for_page()
        # From its first script on, the page was laid out in the whole view, and visible.
        session.wait_for_beacon("viewport/%dx%d" % DESIGN.game_view.rect[2:])
        session.wait_for_beacon("visibility-at-start/visible")


class PlacementOnNarrowScreens(unittest.TestCase):

    def test_window_starts_left_of_the_screen_edge(self):
        # Both widths give (w - 1098) / 2 = -37 when truncated toward zero.
        for screen in [(1024, 768), (1023, 768)]:
            with self.subTest(screen=screen):
                session = start_session(self, screen)
                frame = session.window.frame()
                self.assertEqual(frame.geometry()[:2], (-37, 39))
                self.assertEqual(outer_size(frame), OUTER_SIZE)
                session.close()


def drag_title_bar(session, dx, dy):
    """Drags the window by its title bar, from where the pointer is, and returns where the frame
    should then be."""
    frame = session.window.frame()
    left, top, width, height, _ = frame.geometry()
    session.x.run("xdotool", "mousedown", "1")
    session.x.run("xdotool", "mousemove_relative", "--sync", "--", str(dx // 2), str(dy // 2))
    session.x.run("xdotool", "mousemove_relative", "--sync", "--", str(dx - dx // 2), str(dy - dy // 2),
                  "mouseup", "1")
    return (left + dx, top + dy, width, height)


class FixedFrame(ProgramTestCase):

    def test_user_can_move_but_not_resize_or_maximise(self):
        session = self.session
        frame = session.window.frame()
        left, top, width, height, _ = frame.geometry()
        extents = session.window.property_cardinals("_NET_FRAME_EXTENTS")

        # Drag the bottom-right corner outwards, then double-click the title bar.
        session.x.run("xdotool", "mousemove", "--sync", str(left + width - 1), str(top + height - 1),
                  "mousedown", "1")
        session.x.run("xdotool", "mousemove", "--sync", str(left + width + 80), str(top + height + 60), "mouseup", "1")
        session.x.run("xdotool", "mousemove", "--sync", str(left + width // 2), str(top + extents[2] // 2),
                      "click", "--repeat", "2", "1")

        # Dragging the title bar, where the pointer is, moves the window; once it has moved, the
        # clicks before have been handled.
        moved = drag_title_bar(session, -200, 100)
        try:
            wait_until(lambda: frame.geometry()[:4] == moved, 10, "the window to move")
        except AssertionError:
            self.fail("the frame is at %s, not at %s; state: %s" % (
                frame.geometry()[:4], moved, session.window.property_text("_NET_WM_STATE")))


class FrameChangedByTheDesktop(unittest.TestCase):

    def test_window_keeps_its_place_and_outer_size(self):
        # A desktop of its own, as the test changes its window manager's theme.
        session = Session(shared=False).start()
        self.addCleanup(session.close)
        session.start_program()
        session.wait_for_window()
        frame = session.window.frame()
        left, top, width, _, _ = frame.geometry()
        extents = session.window.property_cardinals("_NET_FRAME_EXTENTS")
        session.x.run("xdotool", "mousemove", "--sync", str(left + width // 2), str(top + extents[2] // 2))
        moved = drag_title_bar(session, 150, -120)
        wait_until(lambda: frame.geometry()[:4] == moved, 10, "the window to move")

        session.desktop.window_manager.set_title_font_size(20)
        wait_until(lambda: session.window.property_cardinals("_NET_FRAME_EXTENTS")[2] > extents[2], 10,
                   "a taller title bar")
        wait_until(lambda: outer_size(frame) == OUTER_SIZE, 10,
                   lambda: "the outer size to be %s again, not %s" % (OUTER_SIZE, outer_size(frame)))
        self.assertEqual(frame.geometry()[:2], moved[:2])


if __name__ == "__main__":
    unittest.main()
