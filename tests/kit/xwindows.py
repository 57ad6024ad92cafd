"""The X display as a client sees it: the root window's properties, the managed windows, their
properties, geometry and pixels, and input from the test device (xprop, xwininfo, xdotool and
ImageMagick's import)."""

import os
import re
import struct
import subprocess
import zlib

from kit.waiting import wait_until


class X:
    """Queries and input on the display named by env's DISPLAY."""

    def __init__(self, env):
        self.env = env

    def run(self, *argv, check=True):
        """Runs an X client tool on this display; returns its output."""
        result = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(argv), result.stderr.strip()))
        return result.stdout

    def window(self, id):
        return Window(self, id)

    def root_window_property(self, name):
        """The window named by a WINDOW property of the root, or None."""
        match = re.search(r"# (0x[0-9a-f]+)", self.run("xprop", "-root", name, check=False))
        return match and self.window(match.group(1))

    def active_window(self):
        return self.root_window_property("_NET_ACTIVE_WINDOW")

    def client_windows(self):
        """The windows the window manager manages."""
        out = self.run("xprop", "-root", "-notype", "_NET_CLIENT_LIST", check=False)
        return [self.window(w) for w in re.findall(r"0x[0-9a-f]+", out.split("#", 1)[1])] if "#" in out else []

    def window_of(self, pid):
        """The managed window of the process pid, or None."""
        return next((w for w in self.client_windows() if w.pid() == pid), None)

    def input_focus(self):
        """The client window holding the X keyboard focus (GTK puts it on a child of its own)."""
        out = self.run("xdotool", "getwindowfocus", check=False).strip()
        return self.window("0x%x" % int(out)) if out.isdigit() else None

    def menu_is_open(self):
        """Whether the window manager shows a menu (a viewable pop-up menu child of the root)."""
        children = re.findall(r"^\s+(0x[0-9a-f]+)", self.run("xwininfo", "-root", "-children"), re.M)
        return any("_NET_WM_WINDOW_TYPE_POPUP_MENU" in self.run("xprop", "-id", w, "_NET_WM_WINDOW_TYPE", check=False)
                   and "IsViewable" in self.run("xwininfo", "-id", w, check=False) for w in children)

    def key(self, *keys):
        """Keys from the test device, to whichever window has the focus."""
        self.run("xdotool", "key", *keys)

    def click_screen(self, x, y):
        # Moving away first keeps two clicks on one spot from waiting on a pointer that never moves.
        self.run("xdotool", "mousemove", "--sync", str(x + 1), str(y + 1))
        self.run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def screenshot(self, window="root"):
        data = subprocess.run(["/usr/bin/import", "-silent", "-window", window, "-depth", "8", "ppm:-"],
                              env=self.env, stdout=subprocess.PIPE, check=True, timeout=30).stdout
        return parse_ppm(data)


class Window:
    """One X window by its id ("0x..."); equal to another of the same id."""

    def __init__(self, x, id):
        self.x, self.id = x, id

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return hash(self.id)

    def __repr__(self):
        return "Window(%s)" % self.id

    def pid(self):
        match = re.search(r"= (\d+)", self.x.run("xprop", "-id", self.id, "-notype", "_NET_WM_PID", check=False))
        return int(match.group(1)) if match else None

    def property_bytes(self, name):
        out = self.x.run("xprop", "-id", self.id, "-f", name, "8x", " $0+\n", name)
        values = out.split(" ", 1)[1] if " " in out.strip() else ""
        return bytes(int(v, 16) for v in re.findall(r"0x[0-9a-f]+", values))

    def property_cardinals(self, name):
        out = self.x.run("xprop", "-id", self.id, "-f", name, "32c", " $0+\n", name)
        if "not found" in out or "no such atom" in out:
            return None
        return [int(v, 0) for v in re.findall(r"(?:0x[0-9a-f]+|\d+)", out.split(" ", 1)[1])]

    def property_text(self, name):
        return self.x.run("xprop", "-id", self.id, name)

    def title(self):
        return self.property_bytes("_NET_WM_NAME").decode()

    def wm_state(self):
        """The state the window manager gives a client window in WM_STATE: Normal, Iconic or None."""
        match = re.search(r"window state: (\w+)", self.x.run("xprop", "-id", self.id, "WM_STATE", check=False))
        return match and match.group(1)

    def geometry(self):
        """Absolute left and top, width and height, and border width."""
        out = self.x.run("xwininfo", "-id", self.id)
        values = {key: int(value) for key, value in
                  re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height|Border width):\s*(-?\d+)",
                             out, re.M)}
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"],
                values["Border width"])

    def origin(self):
        left, top, _, _, _ = self.geometry()
        return left, top

    def size(self):
        _, _, width, height, _ = self.geometry()
        return width, height

    def frame(self):
        """The window manager's frame around a client: its ancestor that is a child of the root."""
        current = self.id
        while True:
            out = self.x.run("xwininfo", "-tree", "-id", current)
            root = re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1)
            if parent == root:
                return self.x.window(current)
            current = parent

    def screenshot(self):
        return self.x.screenshot(self.id)

    def activate(self):
        """Makes the window the active one, and waits until the window manager has given it the focus.

        Asking again for the window that is active already would make the window manager take
        the focus away and give it back, and a key bound in the window manager (Alt+F4, the
        window menu) that arrives in between finds no window to act on."""
        if self.x.active_window() != self or self.x.input_focus() != self:
            self.x.run("xdotool", "windowactivate", "--sync", self.id)
        wait_until(lambda: self.x.active_window() == self and self.x.input_focus() == self, 10,
                   "window %s to have the keyboard focus" % self.id)

    def key(self, *keys):
        """Keys pressed while the window has the focus."""
        self.activate()
        self.x.key(*keys)

    def click(self, client_x, client_y):
        """A left click at a point of the window's client area."""
        left, top = self.origin()
        self.x.click_screen(left + client_x, top + client_y)


class Image:
    """Pixels of a window, 3 bytes (r, g, b) each, row after row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def region(self, left, top, width, height):
        return [self.pixel(x, y) for y in range(top, top + height) for x in range(left, left + width)]

    def changes(self, other, left, top, width, height):
        """Where other differs from this image within a region: None where it does not, else how
        many pixels differ and the (left, top, width, height) around them. (A comparison of the
        regions' pixel lists would take minutes to describe a difference.)"""
        changed = [(x, y) for y in range(top, top + height) for x in range(left, left + width)
                   if self.pixel(x, y) != other.pixel(x, y)]
        if not changed:
            return None
        xs, ys = [x for x, _ in changed], [y for _, y in changed]
        return "%d pixel(s) in %s" % (len(changed), (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1))

    def save_png(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        stride = 3 * self.width
        raw = b"".join(b"\0" + bytes(self.rgb[y * stride:(y + 1) * stride]) for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def parse_ppm(data):
    """Decodes a binary PPM (P6, 8 bits a channel)."""
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not match or match.group(3) != b"255":
        raise ValueError("not an 8-bit P6 image")
    width, height = int(match.group(1)), int(match.group(2))
    return Image(width, height, data[match.end():match.end() + 3 * width * height])
