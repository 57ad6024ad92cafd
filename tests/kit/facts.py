"""The program's design as its own core holds it, read from the tessaryn-design tool that the
build makes beside the tests (tests/kit/design_json.cpp): the window's size and title, the
controls with their places, texts and colours, the tab cycle, the web addresses and the texts.
Tests check the real programs against these instead of copies of them.

    design = facts.load()           # $TESSARYN_DESIGN, or the tool of the build at build/linux
    design.button("按钮1").label    # "刷新游戏"
"""

import functools
import json
import os
import subprocess
import urllib.parse

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_TOOL = os.path.join(REPO, "build", "linux", "tests", "tessaryn-design")


def _decoded(value):
    """The JSON's {"gbk": hex} objects as text."""
    if set(value) == {"gbk"}:
        return bytes.fromhex(value["gbk"]).decode("gbk")
    return value


class Control:
    """One control of the design; rect is (left, top, width, height) in client pixels."""

    def __init__(self, fields):
        self.__dict__.update(fields)
        self.rect = tuple(fields["rect"])
        if "text_colour" in fields:
            self.text_colour = tuple(fields["text_colour"])
        if fields.get("frame"):
            # The colour of each row (or column) of the frame's bands, from the outer edge in.
            self.band = [tuple(colour) for colour in fields["frame"]["band"]]
        self.left, self.top, self.width, self.height = self.rect

    @property
    def label(self):
        return self.text


class Design:
    def __init__(self, data):
        self.app_id = data["app_id"]
        self.outer_size = tuple(data["window"]["size"])
        self.title = data["window"]["title"]
        self.controls = {c["name"]: Control(c) for c in data["controls"]}
        self.tab_order = list(data["tab_cycle"])
        self.sites = data["sites"]
        self.texts = data["texts"]

    def control(self, name):
        return self.controls[name]

    def button(self, name):
        return self.controls[name]

    def buttons(self):
        """The push buttons, in tab order."""
        return [self.controls[name] for name in self.tab_order]

    def of_kind(self, kind):
        return [c for c in self.controls.values() if c.kind == kind]

    @property
    def game_view(self):
        return self.of_kind("web_view")[0]

    @property
    def promo_timer(self):
        return self.of_kind("timer")[0]

    @property
    def footer(self):
        """The framed caption along the bottom."""
        return next(c for c in self.of_kind("label") if c.frame)

    @property
    def caption(self):
        """The side panel's caption."""
        return next(c for c in self.of_kind("label") if not c.frame)

    @property
    def game_entry_url(self):
        return self.sites["game_entry_url"]

    @property
    def game_host(self):
        return urllib.parse.urlsplit(self.game_entry_url).netloc


@functools.cache
def load(tool=None):
    """The design, from the tool at tool, $TESSARYN_DESIGN or the build at build/linux."""
    tool = tool or os.environ.get("TESSARYN_DESIGN") or DEFAULT_TOOL
    if not os.access(tool, os.X_OK):
        raise RuntimeError("the design tool is not built: %s (it is built with the tests: cmake --build --preset "
                           "linux)" % tool)
    out = subprocess.run([tool], stdout=subprocess.PIPE, check=True, timeout=30).stdout
    return Design(json.loads(out, object_hook=_decoded))
