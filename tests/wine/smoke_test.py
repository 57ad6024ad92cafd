#!/usr/bin/python3
"""Smoke test of the Windows program: runs the real tessaryn-desktop.exe under Wine on a virtual
X display with a window manager and checks from outside what the player sees and what reaches the
default browser.

Every run starts from a fresh copy of one Wine prefix, made once, and a fresh HOME. The program
runs under a Chinese locale (ANSI code page 936) and under LANG=C (code page 1252). Both runs must
show the same title and the same side panel, because the program decodes its texts itself rather
than through the code page. A third run, without the web browser control, must end in the
start-up error box. Another sends the game view's traffic to a local proxy that resets every
connection: each failed try must be followed by the game view's own page in the browser control,
and the tries must come again after pauses of 2, 4 and 8 seconds. Wine has no HTML engine here, so
the page itself shows nothing; what the control is told to show is read from Wine's debug channel
of the control.

The last run packs the installer from the Windows build tree with CPack and runs it silently: the
program, its uninstaller, the Start-menu shortcut and the uninstall entry must be there, the
program started as the shortcut says must open its window and end with 0 after Esc, and the
silent uninstall must take away everything the installer put there.

Wine hands the URLs of ShellExecute to winebrowser; the test points winebrowser at a script that
records them. Wine has no HTML engine here, so the game page stays white and is never looked at.

Usage: smoke_test.py PATH/TO/tessaryn-desktop.exe PATH/TO/CPackConfig.cmake
"""

import contextlib
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from kit import facts  # noqa: E402
from kit.display import Desktop  # noqa: E402
from kit.processes import ProcessGroups  # noqa: E402
from kit.waiting import wait_until  # noqa: E402

DESIGN = facts.load()
SCREEN = (1280, 1024)
OUTER = DESIGN.outer_size
TITLE = DESIGN.title
ICON_FILE = Path(__file__).resolve().parents[2] / "src" / "resources" / "icon.ico"
# Where the screenshots of the window go for a person to look at, if anywhere.
ARTIFACTS = Path(os.environ["TESSARYN_WINE_ARTIFACTS"]) if os.environ.get("TESSARYN_WINE_ARTIFACTS") else None

MAKER = DESIGN.sites["maker_site_url"]
MAKER_SOFTWARE = DESIGN.sites["maker_software_site_url"]
KELVARO = DESIGN.sites["first_partner_site_url"]
DRAVON = DESIGN.sites["second_partner_site_url"]

# Partner buttons by name, in the order they are clicked, and the site each one opens.
PARTNER_BUTTONS = [("按钮2", MAKER), ("按钮3", MAKER), ("按钮6", MAKER_SOFTWARE), ("按钮4", KELVARO), ("按钮5", DRAVON)]
REFRESH_BUTTON = DESIGN.button("按钮1")
SIDE_PANEL_LEFT = REFRESH_BUTTON.left

# The footer caption's frame: the colour from the start of each band (its outer edge at the top
# and left, its inner edge at the bottom and right).
FOOTER = DESIGN.footer
FRAME_COLOURS = FOOTER.band
CAPTION = DESIGN.caption

# Wine's translation of the window style into Motif hints.
MWM_FUNC = {"resize": 0x02, "move": 0x04, "minimize": 0x08, "maximize": 0x10, "close": 0x20}
MWM_DECOR = {"border": 0x02, "resizeh": 0x04, "title": 0x08, "menu": 0x10, "minimize": 0x20, "maximize": 0x40}

# Wine has neither the program's button font nor, under an English locale, a fallback with Chinese
# characters; Windows has both in every language edition. The prefix gets them from the installed
# WenQuanYi font, so that what differs between the two runs is the code page alone.
CJK_FONT_FILE = "wqy-zenhei.ttc"
CJK_FONT = "WenQuanYi Zen Hei"

# What a self-contained program file may import: libraries that come with Windows.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "ole32.dll", "oleaut32.dll", "shell32.dll",
               "comctl32.dll", "advapi32.dll", "msvcrt.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
# The manifest's supportedOS ids: Windows 7, 8, 8.1, and 10 and 11.
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}

# What the installer makes, as Windows paths and registry keys.
APP_ID = DESIGN.app_id
PROGRAM_NAME = "Tessaryn桌面版"
INSTALL_DIR = r"C:\Program Files\Tessaryn Desktop"
INSTALLED_EXE = INSTALL_DIR + r"\tessaryn-desktop.exe"
UNINSTALLER = INSTALL_DIR + r"\Uninstall.exe"
START_MENU_FOLDER = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs" + "\\" + PROGRAM_NAME
SHORTCUT = START_MENU_FOLDER + "\\" + PROGRAM_NAME + ".lnk"
UNINSTALL_KEY = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\" + APP_ID
MAKER_KEY = r"HKEY_LOCAL_MACHINE\Software\Zentora"

STEP_TIMEOUT = 30
PREFIX_TIMEOUT = 240

# The game view's pauses between its tries again at a page it could not reach, in seconds.
RETRY_PAUSES = [2, 4, 8]
# How much earlier than its pause a try may come: the event loop's timer resolution.
TIMER_SLACK = 0.1
GAME_ENTRY = DESIGN.game_entry_url
UNREACHABLE_HEADING = DESIGN.texts["unreachable_heading"]


def wait_for(description, probe, timeout=STEP_TIMEOUT):
    return wait_until(probe, timeout, description)


def wait_for_end(program, description):
    """Waits until the program has ended; returns its exit code."""
    wait_for(description, lambda: program.poll() is not None)
    return program.returncode


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(command, env, timeout=STEP_TIMEOUT, check_status=True):
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    if check_status and result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} exited with {result.returncode}: "
                      f"{result.stderr.decode(errors='replace').strip()}")
    return result


class ClosingProxy:
    """A local proxy that takes each connection and resets it at once, recording when each came."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.times = []
        self.thread = threading.Thread(target=self.serve, daemon=True)

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:  # closed
                return
            self.times.append(time.monotonic())
            # No lingering: the client sees a reset, not an orderly end of an empty answer.
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            connection.close()


@contextlib.contextmanager
def closing_proxy():
    proxy = ClosingProxy()
    proxy.thread.start()
    try:
        yield proxy
    finally:
        with contextlib.suppress(OSError):  # wakes the waiting accept
            proxy.server.shutdown(socket.SHUT_RDWR)
        proxy.server.close()
        proxy.thread.join(timeout=STEP_TIMEOUT)


def proxy_settings(port):
    """Registry lines that send Windows programs' web traffic through the proxy at `port`."""
    return [
        r"[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings]",
        '"ProxyEnable"=dword:00000001',
        f'"ProxyServer"="127.0.0.1:{port}"',
        "",
    ]


def wine_debug_text(text):
    """`text` as Wine's debug channels print a wide string: non-ASCII as backslash and hex."""
    return "".join(c if ord(c) < 0x80 else f"\\{ord(c):04x}" for c in text)


def clean_environment(home):
    """The caller's environment without its locale and display, with a home of its own."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith("LC_") and key not in ("LANG", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(home)
    return env


def dll_overrides(disabled=()):
    """Wine's DLL overrides that disable the .NET runtime and the HTML engine (neither is
    installed, and each would ask to download itself), the `disabled` ones and the desktop's
    menu entries."""
    return ",".join(["mscoree", "mshtml", *disabled]) + "=;winemenubuilder.exe=d"


class PrefixTemplate:
    """A Wine prefix made once for every run, which each run copies: wineboot is the slowest
    step of a run. A copy is what wineboot would have made for the run's own HOME; Wine brings
    a prefix's locale settings up to date with the run's locale when it starts."""

    def __init__(self, workdir, display):
        base = workdir / "template"
        self.home = base / "home"
        self.home.mkdir(parents=True)
        self.path = base / "prefix"
        env = clean_environment(self.home)
        env.update({"LANG": "C", "DISPLAY": display, "WINEPREFIX": str(self.path), "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": dll_overrides()})
        run(["wine", "wineboot", "--init"], env, timeout=PREFIX_TIMEOUT)
        run(["wineserver", "-w"], env, timeout=PREFIX_TIMEOUT)

    def copy_to(self, prefix, home):
        """A copy of the template at `prefix` whose user folders lead to `home`, as the
        template's lead to its own."""
        shutil.copytree(self.path, prefix, symlinks=True)
        for folder, subfolders, files in os.walk(prefix / "drive_c" / "users"):
            for name in subfolders + files:
                link = Path(folder) / name
                if link.is_symlink() and Path(os.readlink(link)) == self.home:
                    link.unlink()
                    link.symlink_to(home)


def read_icon_argb():
    """The icon file's one 64 x 64 image as ARGB values, rows top to bottom."""
    data = ICON_FILE.read_bytes()
    offset = struct.unpack_from("<I", data, 6 + 12)[0]
    pixels = data[offset + 40: offset + 40 + 64 * 64 * 4]
    rows = [pixels[row * 256:(row + 1) * 256] for row in range(64)][::-1]
    argb = []
    for row in rows:
        for x in range(64):
            b, g, r, a = row[x * 4: x * 4 + 4]
            argb.append((a << 24) | (r << 16) | (g << 8) | b)
    return argb


class ProgramFile:
    """The parts of a 64-bit PE file that make it self-contained: imports and resources."""

    def __init__(self, path):
        self.data = path.read_bytes()
        check(self.data[:2] == b"MZ", f"{path} is no Windows program")
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        check(self.data[pe:pe + 4] == b"PE\0\0", f"{path} is no PE file")
        self.machine, sections = struct.unpack_from("<HH", self.data, pe + 4)
        optional_size = struct.unpack_from("<H", self.data, pe + 20)[0]
        optional = pe + 24
        check(struct.unpack_from("<H", self.data, optional)[0] == 0x20B, "not a 64-bit program file")
        self.subsystem = struct.unpack_from("<H", self.data, optional + 68)[0]
        directories = optional + 112
        self.import_rva = struct.unpack_from("<I", self.data, directories + 8)[0]
        self.resource_rva = struct.unpack_from("<I", self.data, directories + 16)[0]
        self.sections = [struct.unpack_from("<IIII", self.data, optional + optional_size + i * 40 + 8)
                         for i in range(sections)]

    def offset(self, rva):
        for virtual_size, virtual_address, raw_size, raw_address in self.sections:
            if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                return rva - virtual_address + raw_address
        raise AssertionError(f"address {rva:#x} lies in no section")

    def text_at(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode()

    def imported_dlls(self):
        names, at = [], self.offset(self.import_rva)
        while True:
            name_rva = struct.unpack_from("<I", self.data, at + 12)[0]
            if name_rva == 0:
                return names
            names.append(self.text_at(name_rva).lower())
            at += 20

    def resources(self):
        """{(type, name): data} of the first language of each resource."""
        base = self.offset(self.resource_rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + directory + 16 + i * 8)
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        found = {}
        for kind, kind_target in entries(0):
            for name, name_target in entries(kind_target & 0x7FFFFFFF):
                _, leaf = next(entries(name_target & 0x7FFFFFFF))
                data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                found[(kind, name)] = self.data[self.offset(data_rva):self.offset(data_rva) + size]
        return found


def check_program_file(exe):
    program = ProgramFile(exe)
    check(program.machine == 0x8664, f"the program is built for machine {program.machine:#x}, not x86-64")
    check(program.subsystem == 2, f"the program's subsystem is {program.subsystem}, not the Windows GUI")
    foreign = sorted(set(program.imported_dlls()) - SYSTEM_DLLS)
    check(not foreign, f"the program needs DLLs that do not come with Windows: {foreign}")

    resources = program.resources()
    group = resources.get((RT_GROUP_ICON, "DEFAULT_ICON"))
    check(group, "the program file has no icon group DEFAULT_ICON")
    count = struct.unpack_from("<H", group, 4)[0]
    width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
    check(count == 1 and (width, height, bits) == (64, 64, 32),
          f"icon group DEFAULT_ICON holds {count} images, the first {width} x {height} with {bits} bits")
    icon_file = ICON_FILE.read_bytes()
    image_offset = struct.unpack_from("<I", icon_file, 6 + 12)[0]
    check(resources.get((RT_ICON, icon_id)) == icon_file[image_offset:],
          "the program file's icon is not the picture of icon.ico")
    check((RT_VERSION, 1) in resources, "the program file has no version information")
    manifest = resources.get((RT_MANIFEST, 1), b"").decode(errors="replace")
    check("Microsoft.Windows.Common-Controls" in manifest and 'version="6.0.0.0"' in manifest,
          "the program's manifest does not ask for common controls version 6")
    supported = set(re.findall(r'<supportedOS\s+Id="([^"]+)"', manifest))
    check(supported == SUPPORTED_OS, f"the manifest declares the Windows versions {sorted(supported)}, "
                                     f"not Windows 7 to 11 {sorted(SUPPORTED_OS)}")
    check(not re.search(r"<(\w+:)?dpiAware", manifest),
          "the manifest declares the program DPI-aware; the desktop is to scale it")
    print(f"program file: 64-bit GUI program importing only {', '.join(sorted(program.imported_dlls()))}; "
          "icon DEFAULT_ICON, version information, manifest for common controls 6 and Windows 7 to 11: ok",
          flush=True)


def program_version(exe):
    """The file version of the program's version block, as major.minor.patch."""
    info = ProgramFile(exe).resources()[(RT_VERSION, 1)]
    fixed = info.index(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO's signature
    most, least = struct.unpack_from("<II", info, fixed + 8)
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}"


def pack_installer(cpack_config, workdir):
    """Packs the installer with CPack from the Windows build tree; returns its path."""
    out = workdir / "installer-package"
    result = subprocess.run(["cpack", "--config", str(cpack_config), "-B", str(out)], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=300)
    check(result.returncode == 0, f"cpack failed: {result.stdout.decode(errors='replace')}"
                                  f"{result.stderr.decode(errors='replace')}")
    made = list(out.glob("*.exe"))
    check(len(made) == 1, f"cpack made {made}, not one installer")
    installer = ProgramFile(made[0])
    check(installer.machine == 0x8664 and installer.subsystem == 2,
          f"the installer is no 64-bit Windows GUI program (machine {installer.machine:#x})")
    print(f"installer {made[0].name}: 64-bit, {made[0].stat().st_size} bytes", flush=True)
    return made[0]


def read_shortcut(data):
    """The target path and the string data (name, working folder, arguments, icon, ...) of a
    shell link file."""
    check(data[:4] == b"\x4c\0\0\0", "the shortcut is no shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 0x01:  # a list of item ids: skipped
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & 0x02:  # the link info, with the local path
        size, header_size, info_flags, _, base, _, suffix = struct.unpack_from("<IIIIIII", data, at)
        if header_size >= 0x24:
            base, suffix = struct.unpack_from("<II", data, at + 28)
            text = lambda offset: data[at + offset:].decode("utf-16-le", errors="replace").split("\0", 1)[0]
        else:
            text = lambda offset: data[at + offset:data.index(b"\0", at + offset)].decode("latin-1")
        if info_flags & 1:
            target = text(base) + text(suffix)
        at += size
    unicode = bool(flags & 0x80)
    strings = {}
    for bit, name in ((0x04, "name"), (0x08, "relative path"), (0x10, "working folder"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            length = count * (2 if unicode else 1)
            strings[name] = data[at + 2:at + 2 + length].decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            at += 2 + length
    return target, strings


class Screenshot:
    def __init__(self, data, width, height):
        self.data, self.width, self.height = data, width, height

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, left, top, right, bottom):
        """Pixels of the region clipped to the image, as (x, y, colour)."""
        for y in range(max(top, 0), min(bottom, self.height)):
            for x in range(max(left, 0), min(right, self.width)):
                yield x, y, self.at(x, y)

    def crop(self, left, top, right, bottom):
        return [colour for _, _, colour in self.region(left, top, right, bottom)]


def footer_problems(shot):
    problems = []
    footer_left, footer_top, footer_width, footer_height = FOOTER.rect
    band = len(FRAME_COLOURS)
    for i, colour in enumerate(FRAME_COLOURS):
        for x in (100, 500, 900):
            for y, where in ((footer_top + i, "top"), (footer_top + footer_height - band + i, "bottom")):
                if y < shot.height and shot.at(x, y) != colour:
                    problems.append(f"footer {where} band at ({x},{y}) is {shot.at(x, y)}, not {colour}")
        x = footer_left + footer_width - band + i
        for y in (footer_top + band + 4, footer_top + footer_height - band - 4):
            if x < shot.width and shot.at(x, y) != colour:
                problems.append(f"footer right band at ({x},{y}) is {shot.at(x, y)}, not {colour}")

    # 按钮5 lies above the footer's top band.
    covering = DESIGN.button("按钮5")
    covered = [shot.at(covering.left + covering.width // 2, footer_top + i) for i in range(band)]
    if covered == FRAME_COLOURS:
        problems.append("the footer's top band shows through 按钮5")

    # The right band meets the bottom band on the corner's diagonal: in the band's fourth column
    # the lowest rows belong to the bottom band. (The top corner lies under 按钮5.)
    x = footer_left + footer_width - band + 3
    for i in (band - 3, band - 1):
        y = footer_top + footer_height - band + i
        if x < shot.width and y < shot.height and shot.at(x, y) != FRAME_COLOURS[i]:
            problems.append(f"footer corner at ({x},{y}) is {shot.at(x, y)}, not {FRAME_COLOURS[i]}")

    inner = (footer_left + band, footer_top + band, footer_left + footer_width - band,
             footer_top + footer_height - band)
    green = [(x, y) for x, y, colour in shot.region(*inner) if colour == FOOTER.text_colour]
    strays = [(x, y, colour) for x, y, colour in shot.region(*inner)
              if colour != (0, 0, 0) and not (colour[0] == colour[2] == 0 and colour[1] <= 128)]
    if strays:
        problems.append(f"footer text area has colours other than black and green, e.g. {strays[:3]}")
    if len(green) < 200:
        problems.append(f"footer shows only {len(green)} green text pixels")
    elif min(x for x, _ in green) > 2:
        problems.append(f"footer text starts at client x {min(x for x, _ in green)}, not at 0")
    if any(x >= 1000 for x, _ in green):
        problems.append("footer text reaches past client x 1000")
    return problems


def side_panel_problems(shot):
    problems = []
    face = shot.at(1056, 300)
    if face in ((255, 255, 255), (0, 0, 0)) or shot.at(1056, 200) != face:
        problems.append(f"side panel background is {face} / {shot.at(1056, 200)}, not one button-face colour")
    left, top, width, height = CAPTION.rect
    caption = list(shot.region(left, top, left + width, top + height))
    colours = [colour for _, _, colour in caption]
    if max(set(colours), key=colours.count) != face:
        problems.append("side panel caption's background is not the button-face colour")
    red = [x for x, _, colour in caption if colour == CAPTION.text_colour]
    if len(red) < 50:
        problems.append(f"side panel caption shows only {len(red)} red pixels")
    elif min(red) > left + 3:
        problems.append(f"side panel caption's text starts at client x {min(red)}, not at {left}")
    if any(colour[0] < colour[1] or colour[0] < colour[2] for colour in colours):
        problems.append("side panel caption has colours other than red on the button face")
    return problems


class ProgramRun:
    """One run of the program in a fresh Wine prefix, a copy of the template, and HOME."""

    def __init__(self, exe, workdir, display, template, name, locale, disabled_dlls=()):
        self.exe = exe
        self.template = template
        self.name = name
        base = workdir / name
        base.mkdir()
        self.home = base / "home"
        self.home.mkdir()
        self.prefix = base / "prefix"
        self.urls = base / "urls.txt"
        self.recorder = base / "record-url"
        self.registry_file = base / "settings.reg"
        self.log = base / "wine.log"
        self.env = clean_environment(self.home)
        self.env.update(locale)
        self.env.update({
            "DISPLAY": display,
            "WINEPREFIX": str(self.prefix),
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": dll_overrides(disabled_dlls),
        })
        # For xprop, whose output has to be UTF-8 whatever the run's locale.
        self.x_env = dict(self.env, LC_ALL="C.UTF-8")
        self.window = None
        self.groups = ProcessGroups(lambda: self.env)

    def say(self, text):
        print(f"[{self.name}] {text}", flush=True)

    def wine(self, *arguments, timeout=STEP_TIMEOUT):
        return run(["wine", *arguments], self.env, timeout=timeout)

    def xdotool(self, *arguments):
        return run(["xdotool", *arguments], self.env)

    def prepare_prefix(self, extra_settings=()):
        self.recorder.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.urls}"\n')
        self.recorder.chmod(0o755)
        self.template.copy_to(self.prefix, self.home)
        system_link = (CJK_FONT_FILE + "," + CJK_FONT + "\0\0").encode("utf-16-le").hex(",")
        settings = "\r\n".join([
            "Windows Registry Editor Version 5.00",
            "",
            r"[HKEY_CURRENT_USER\Software\Wine\WineBrowser]",
            f'"Browsers"="{self.recorder}"',
            "",
            r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]",
            f'"微软雅黑"="{CJK_FONT}"',
            "",
            r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]",
            f'"Tahoma"=hex(7):{system_link}',
            "",
            *extra_settings,
        ])
        self.registry_file.write_bytes(b"\xff\xfe" + settings.encode("utf-16-le"))
        self.wine("regedit", "/S", "Z:" + str(self.registry_file).replace("/", "\\"))

    def ansi_code_page(self):
        out = self.wine("reg", "query", r"HKLM\System\CurrentControlSet\Control\Nls\CodePage", "/v", "ACP")
        found = re.search(rb"ACP\s+REG_SZ\s+(\d+)", out.stdout)
        check(found, f"no ANSI code page in the registry: {out.stdout!r}")
        return int(found.group(1))

    def recorded_urls(self):
        return self.urls.read_text().splitlines() if self.urls.exists() else []

    def expect_url(self, url, done_before, cause):
        """Waits for the next URL handed to the default browser and checks it."""
        recorded = wait_for(f"{url} to reach the default browser {cause}",
                            lambda: self.recorded_urls() if len(self.recorded_urls()) > done_before else None)
        check(recorded[done_before] == url, f"the default browser got {recorded[done_before]} {cause}, not {url}")
        return done_before + 1

    def property_text(self, name, format_spec=None):
        command = ["xprop", "-id", str(self.window), "-notype"]
        if format_spec:
            command += ["-f", name, format_spec]
        return run(command + [name], self.x_env).stdout.decode()

    def geometry(self):
        out = run(["xwininfo", "-id", str(self.window)], self.env).stdout.decode()
        value = {key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
                 for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    def screenshot(self, width, height):
        data = run(["import", "-window", str(self.window), "-depth", "8", "rgb:-"], self.env).stdout
        check(len(data) == width * height * 3, f"screenshot has {len(data)} bytes for {width} x {height} pixels")
        return Screenshot(data, width, height)

    def click_centre(self, button):
        x, y = button.left + button.width // 2, button.top + button.height // 2
        self.xdotool("mousemove", "--window", str(self.window), str(x), str(y), "click", "1")

    def check_window(self):
        title = re.search(r'^_NET_WM_NAME = "(.*)"$', self.property_text("_NET_WM_NAME"), re.M)
        check(title and title.group(1) == TITLE, f"window title is {title and title.group(1)!r}")

        x, y, width, height = self.geometry()
        frame = (OUTER[0] - width) / 2
        check(frame == int(frame) and 0 <= frame < 16, f"client area {width} wide in a {OUTER[0]}-wide window")
        frame = int(frame)
        outer_left, outer_top = x - frame, y + height + frame - OUTER[1]
        centred = ((SCREEN[0] - OUTER[0]) // 2, (SCREEN[1] - OUTER[1]) // 2)
        check((outer_left, outer_top) == centred,
              f"window at {outer_left},{outer_top} (client {width} x {height} at {x},{y}), not centred at {centred}")

        hints = self.property_text("WM_NORMAL_HINTS")
        check(f"minimum size: {width} by {height}" in hints and f"maximum size: {width} by {height}" in hints,
              f"the window can be resized: {hints}")
        motif = [int(v, 0) for v in re.findall(r"0x[0-9a-f]+|\d+", self.property_text("_MOTIF_WM_HINTS"))]
        check(len(motif) == 5, f"no Motif hints: {motif}")
        functions, decorations = motif[1], motif[2]
        check(functions & MWM_FUNC["move"] and functions & MWM_FUNC["close"]
              and not functions & (MWM_FUNC["resize"] | MWM_FUNC["minimize"] | MWM_FUNC["maximize"]),
              f"window functions {functions:#x}: not move and close only")
        check(decorations & MWM_DECOR["title"] and decorations & MWM_DECOR["menu"]
              and not decorations & (MWM_DECOR["resizeh"] | MWM_DECOR["minimize"] | MWM_DECOR["maximize"]),
              f"window decorations {decorations:#x}: not a fixed frame with title and window menu only")
        check("not found" in self.property_text("WM_TRANSIENT_FOR"), "the main window has an owner")
        check("SKIP_TASKBAR" not in self.property_text("_NET_WM_STATE"), "the main window has no taskbar entry")

        values = [int(v) for v in re.findall(r"\d+", self.property_text("_NET_WM_ICON", "32c"))]
        check(values[:2] == [64, 64] and values[2:2 + 64 * 64] == read_icon_argb(),
              "the window icon is not the program's 64 x 64 icon")
        self.say(f"title, {width} x {height} client area centred, fixed frame, icon: ok")
        return width, height

    def check_pictures(self, width, height):
        last = []

        def painted():
            shot = self.screenshot(width, height)
            last[:] = footer_problems(shot) + side_panel_problems(shot)
            return shot if not last else None
        try:
            shot = wait_for("the footer and the side panel caption to be painted", painted)
        except AssertionError as failure:
            raise AssertionError(f"{failure}: " + "; ".join(last)) from None
        self.say("footer frame, black text area with green text from x 0, red side panel caption: ok")
        if ARTIFACTS:
            ARTIFACTS.mkdir(parents=True, exist_ok=True)
            picture = ARTIFACTS / f"window-{self.name}.png"
            run(["import", "-window", str(self.window), str(picture)], self.env)
            self.say(f"screenshot: {picture}")
        return shot

    def active_window(self):
        # Fails while no window is active at all.
        return run(["xdotool", "getactivewindow"], self.env, check_status=False).stdout.decode().strip()

    def describe_focus(self):
        """Which window is active, the program's window's map and window-manager states, and where
        the input focus is."""
        window = self.active_window()
        if window:
            name = run(["xdotool", "getwindowname", window], self.env, check_status=False).stdout.decode().strip()
            active = f"the active window is {window} {name!r}"
        else:
            active = "no window is active"
        # Whether the window manager left the window iconified or shows it without the focus.
        shown = run(["xwininfo", "-id", str(self.window)], self.env, check_status=False).stdout.decode()
        map_state = re.search(r"Map State: (\w+)", shown)
        wm_state = re.search(r"window state: (\w+)", self.property_text("WM_STATE"))
        focus = run(["xdotool", "getwindowfocus", "-f"], self.env, check_status=False).stdout.decode().strip()
        return (f"{active}; the program's window is {map_state and map_state.group(1)}, in the window "
                f"manager's state {wm_state and wm_state.group(1)}; the input focus is on {focus or 'nothing'}")

    def focused_window(self):
        # The client window whose own window or child holds the X input focus.
        return run(["xdotool", "getwindowfocus"], self.env, check_status=False).stdout.decode().strip()

    def wait_until_active(self):
        """Waits until the window manager names the window active and the window holds the input
        focus: openbox names a window active before it has moved the focus there, and a key sent
        in between goes to the window that had the focus, or to none."""
        try:
            wait_for(f"window {self.window} to be active with the input focus",
                     lambda: self.active_window() == str(self.window) and self.focused_window() == str(self.window))
        except AssertionError as failure:
            raise AssertionError(f"{failure}: {self.describe_focus()}") from None

    def wait_until_iconified(self):
        """Waits until the window manager has iconified the window and no longer names it the
        active window. xdotool's --sync returns once the window is unmapped, while openbox may
        still name it active and has yet to drop its focus: a request to activate it sent then
        is answered at once by the stale name, and races with openbox's own dropping of the
        focus, whose fallback may come after the window has taken the focus again."""
        def iconified():
            state = re.search(r"window state: (\w+)", self.property_text("WM_STATE"))
            return state and state.group(1) == "Iconic" and self.active_window() != str(self.window)
        wait_for(f"window {self.window} to be iconified and inactive", iconified)

    def check_keys(self, done):
        self.wait_until_active()
        # Space clicks the focused button, which shows where the focus is.
        self.xdotool("key", "Tab", "space")
        done = self.expect_url(MAKER, done, "after Tab at start (focus on 按钮2)")
        self.xdotool("key", "shift+Tab", "shift+Tab", "space")
        done = self.expect_url(MAKER_SOFTWARE, done, "after Shift+Tab twice from 按钮2 (focus on 按钮6)")
        self.xdotool("key", "Tab", "Tab", "space")
        done = self.expect_url(MAKER, done, "after Tab twice from 按钮6 (focus on 按钮2)")
        # Shift+Esc does not close: the window still takes the Space after it.
        self.xdotool("key", "shift+Escape", "space")
        done = self.expect_url(MAKER, done, "after Shift+Esc (focus on 按钮2)")
        self.say("focus at start on 按钮1, Tab to 按钮2, Shift+Tab round to 按钮6, Tab round to 按钮2, "
                 "Shift+Esc ignored: ok")

        self.xdotool("key", "Tab", "Tab")
        self.xdotool("windowminimize", "--sync", str(self.window))
        self.wait_until_iconified()
        self.xdotool("windowactivate", "--sync", str(self.window))
        self.wait_until_active()
        self.xdotool("key", "space")
        done = self.expect_url(KELVARO, done, "after the window was activated again (focus on 按钮4)")
        self.say("focus back on 按钮4 after the window was deactivated and activated again: ok")
        return done

    def check_clicks(self, done):
        for name, url in PARTNER_BUTTONS:
            self.click_centre(DESIGN.button(name))
            done = self.expect_url(url, done, f"after a click on {name}")
        # The refresh button opens nothing in the default browser but takes the focus like any.
        self.click_centre(REFRESH_BUTTON)
        self.xdotool("key", "Tab", "space")
        done = self.expect_url(MAKER, done, "after a click on 按钮1 and Tab (focus on 按钮2)")
        self.say("clicks on all six buttons at their places: ok")
        return done

    def run(self, close_key):
        """Runs the program through every check; returns its side panel as seen at start."""
        self.say("copying the Wine prefix")
        self.prepare_prefix()
        code_page = self.ansi_code_page()
        self.say(f"ANSI code page {code_page}")
        self.xdotool("mousemove", "300", "300")  # away from the buttons, so that none looks hovered

        with self.log.open("wb") as log:
            program = self.groups.spawn(["wine", self.exe], stdout=log, stderr=log)
            self.window = wait_for("the main window", lambda: self.main_window(program))
            width, height = self.check_window()

            done = self.expect_url(MAKER, 0, "from the timer")
            self.say("maker site opened by the timer")
            shot = self.check_pictures(width, height)
            done = self.check_keys(done)
            done = self.check_clicks(done)

            self.xdotool("key", close_key)
            code = wait_for_end(program, "the program to end")
            check(code == 0, f"the program ended with {code} after {close_key}")
            self.say(f"{close_key} closed the program with exit code 0")

        run(["wineserver", "-w"], self.env, timeout=60)
        expected = ([MAKER, MAKER, MAKER_SOFTWARE, MAKER, MAKER, KELVARO] + [url for _, url in PARTNER_BUTTONS]
                    + [MAKER])
        recorded = self.recorded_urls()
        check(recorded == expected, f"the default browser got {recorded}, expected {expected}")
        self.say("exactly the expected URLs reached the default browser, the maker site once by the timer")
        return code_page, shot.crop(SIDE_PANEL_LEFT, 0, width, FOOTER.top + len(FRAME_COLOURS))

    def run_failing_start(self):
        """Runs the program where the web browser control cannot be made."""
        self.say("copying the Wine prefix")
        self.prepare_prefix()
        with self.log.open("wb") as log:
            program = self.groups.spawn(["wine", self.exe], stdout=log, stderr=log)

            def error_box():
                check(program.poll() is None, f"the program ended with {program.poll()} before any error box")
                out = run(["xdotool", "search", "--onlyvisible", "--class", "tessaryn-desktop"], self.env,
                          check_status=False)
                ids = out.stdout.split()
                return int(ids[0]) if len(ids) == 1 else None
            self.window = wait_for("the error box", error_box)
            title = re.search(r'^_NET_WM_NAME = "(.*)"$', self.property_text("_NET_WM_NAME"), re.M)
            check(title and title.group(1) == DESIGN.texts["error_title"], f"the program's only window is {title and title.group(1)!r}, "
                                                     "not the error box")
            self.wait_until_active()
            self.xdotool("key", "Return")
            code = wait_for_end(program, "the program to end")
            # Wine hands on the low byte of the Windows exit code.
            check(code == 0xFF, f"the program ended with {code}, not with -1, after a failed start")
        run(["wineserver", "-w"], self.env, timeout=60)
        check(not self.recorded_urls(), f"a failed start opened {self.recorded_urls()}")
        self.say("no web browser control: error box only, exit code -1, no site opened")

    def main_window(self, program):
        """The program's main window once it shows; fails when the program has ended."""
        check(program.poll() is None, f"the program ended at start with {program.poll()}; Wine said:\n"
              + self.log.read_bytes()[-3000:].decode(errors="replace"))
        out = run(["xdotool", "search", "--onlyvisible", "--name", "VSP1"], self.env, check_status=False)
        ids = out.stdout.split()
        return int(ids[0]) if ids else None

    def navigations(self):
        """The addresses the browser control was told to show, in order, from its debug channel."""
        text = self.log.read_bytes().decode(errors="replace")
        return re.findall(r'trace:ieframe:navigate_url navigating to L"(.*?)"', text)

    def run_unreachable(self):
        """Runs the program with the game behind a proxy that resets every connection: the game
        view shows its own page in place of the control's and tries again after growing pauses."""
        self.say("copying the Wine prefix")
        with closing_proxy() as proxy:
            self.prepare_prefix(proxy_settings(proxy.port))
            # The control here has no HTML engine to show any page: what it is told to show is
            # read from its debug channel.
            self.env["WINEDEBUG"] = "-all,trace+ieframe"
            own_page = "about:<!DOCTYPE html><html><head><title>" + wine_debug_text(UNREACHABLE_HEADING) + "</title>"
            tries = len(RETRY_PAUSES) + 1
            with self.log.open("wb") as log:
                program = self.groups.spawn(["wine", self.exe], stdout=log, stderr=log)

                def own_pages_and_tries():
                    check(program.poll() is None, f"the program ended with {program.poll()} while it tried again")
                    own_pages = sum(url.startswith(own_page) for url in self.navigations())
                    return True if own_pages >= tries and len(proxy.times) >= tries else None
                wait_for(f"{tries} tries at the proxy, each answered by the game view's own page",
                         own_pages_and_tries, timeout=sum(RETRY_PAUSES) + 2 * STEP_TIMEOUT)
                pauses = [round(later - earlier, 2) for earlier, later in zip(proxy.times, proxy.times[1:tries])]
                self.window = wait_for("the main window", lambda: self.main_window(program))
                self.wait_until_active()
                self.xdotool("key", "Escape")
                code = wait_for_end(program, "the program to end")
                check(code == 0, f"the program ended with {code} after Escape")
            run(["wineserver", "-w"], self.env, timeout=60)

        turns = ["own page" if url.startswith(own_page) else url for url in self.navigations()[:2 * tries]]
        check(turns == [GAME_ENTRY, "own page"] * tries,
              f"the control was not told to show the game entry and the game view's own page in turns: {turns}")
        self.say(f"the game entry failed {tries} times through the proxy, each time followed by the game "
                 f"view's own page {UNREACHABLE_HEADING!r}")
        for pause, taken in zip(RETRY_PAUSES, pauses):
            check(pause - TIMER_SLACK <= taken < pause * 2,
                  f"the game view tried again after pauses of {pauses} s, not after {RETRY_PAUSES} s")
        self.say(f"tries again after {pauses} s: ok")
        check(self.recorded_urls() == [MAKER], f"the default browser got {self.recorded_urls()}, not only {MAKER}")
        self.say("Escape closed the program with exit code 0; only the timer's site reached the default browser")

    def end(self):
        with contextlib.suppress(Exception):
            run(["wineserver", "-k"], self.env, timeout=30, check_status=False)
        self.groups.end()


class InstallerRun(ProgramRun):
    """A silent install into a fresh prefix, a start through the shortcut, a silent uninstall."""

    def unix_path(self, windows_path):
        check(windows_path.startswith("C:\\"), f"{windows_path} is not on drive C:")
        return Path(self.env["WINEPREFIX"]) / "drive_c" / windows_path[3:].replace("\\", "/")

    def drive_files(self):
        """Every file and folder on drive C:, but for the users' Temp folders: the uninstaller runs
        from a copy there, which Windows removes at the next start."""
        drive = Path(self.env["WINEPREFIX"]) / "drive_c"
        return {path.relative_to(drive) for path in drive.rglob("*")
                if "Temp" not in path.relative_to(drive).parts}

    def registry_key(self, key):
        """The string values of a registry key by name ("@" the default), or None without the key."""
        exported = self.log.parent / "key.reg"
        exported.unlink(missing_ok=True)
        run(["wine", "regedit", "/E", "Z:" + str(exported).replace("/", "\\"), key], self.env, check_status=False)
        if not exported.exists():
            return None
        text = exported.read_bytes().decode("utf-16")
        unescape = lambda quoted: re.sub(r'\\(.)', r'\1', quoted)
        return {("@" if name == "@" else unescape(name[1:-1])): unescape(value)
                for name, value in re.findall(r'^("(?:[^"\\]|\\.)*"|@)="((?:[^"\\]|\\.)*)"\r?$', text, re.M)}

    def run_installer(self, installer, exe):
        self.say("copying the Wine prefix")
        self.prepare_prefix()
        before = self.drive_files()

        self.say(f"installing silently: {installer.name} /S")
        self.wine(str(installer), "/S", timeout=120)
        run(["wineserver", "-w"], self.env, timeout=60)
        installed = self.drive_files() - before
        for path in (INSTALLED_EXE, UNINSTALLER, SHORTCUT):
            check(self.unix_path(path).is_file(), f"the installer made no {path}")
        check(self.unix_path(INSTALLED_EXE).read_bytes() == exe.read_bytes(),
              f"{INSTALLED_EXE} is not the built program")
        target, strings = read_shortcut(self.unix_path(SHORTCUT).read_bytes())
        check(target.lower() == INSTALLED_EXE.lower(), f"the shortcut starts {target!r}, not {INSTALLED_EXE}")
        # Without an icon of its own a shortcut shows its program's.
        icon = strings.get("icon", INSTALLED_EXE)
        check(icon.lower() == INSTALLED_EXE.lower(), f"the shortcut shows the icon of {icon!r}")
        self.say(f"program, uninstaller and Start-menu shortcut {PROGRAM_NAME}.lnk to the program: ok")

        entry = self.registry_key(UNINSTALL_KEY)
        check(entry is not None, f"no uninstall entry {UNINSTALL_KEY}")
        expected = {"DisplayName": PROGRAM_NAME, "DisplayVersion": program_version(exe), "Publisher": "Zentora",
                    "DisplayIcon": INSTALLED_EXE, "UninstallString": f'"{UNINSTALLER}"'}
        wrong = {name: entry.get(name) for name, value in expected.items() if entry.get(name) != value}
        check(not wrong, f"the uninstall entry has {wrong}, expected {expected}")
        self.say(f"uninstall entry {entry['DisplayName']} {entry['DisplayVersion']}: ok")

        # The program as the Start menu starts it: the shortcut's target in the shortcut's working
        # folder. (Wine's start command does not wait for a program started through a shortcut.)
        folder = strings.get("working folder")
        check(folder is None or folder.lower() == INSTALL_DIR.lower(), f"the shortcut starts in {folder!r}")
        with self.log.open("wb") as log:
            # Wine's X events (focus and keys) are traced, to tell where an Escape that closed
            # nothing went.
            program = self.groups.spawn(["wine", target], stdout=log, stderr=log,
                                        env=dict(self.env, WINEDEBUG="-all,trace+event"),
                                        cwd=self.unix_path(folder or INSTALL_DIR))

            def program_window():
                check(program.poll() is None, f"the installed program ended at start with {program.poll()}")
                out = run(["xdotool", "search", "--onlyvisible", "--name", "VSP1"], self.env, check_status=False)
                ids = out.stdout.split()
                return int(ids[0]) if ids else None
            self.window = wait_for("the installed program's window", program_window)
            self.wait_until_active()
            self.xdotool("key", "Escape")
            try:
                code = wait_for_end(program, "the installed program to end")
            except AssertionError as failure:
                # Whether the key did not close the window or the program hung on its way out.
                shown = run(["xdotool", "search", "--onlyvisible", "--name", "VSP1"], self.env, check_status=False)
                events = [line for line in self.log.read_bytes().decode(errors="replace").splitlines()
                          if re.search(r"Focus(In|Out)|KeyPress|KeyRelease|TAKE_FOCUS", line)]
                raise AssertionError(f"{failure}: its window is {'still shown' if shown.stdout.split() else 'gone'}; "
                                     f"{self.describe_focus()}; Wine's last focus and key events:\n"
                                     + "\n".join(events[-40:])) from None
            check(code == 0, f"the installed program ended with {code} after Escape")
        run(["wineserver", "-w"], self.env, timeout=60)
        self.say("the installed program, started as the shortcut says, showed its window and closed with 0")

        self.say("uninstalling silently")
        self.wine(UNINSTALLER, "/S", timeout=120)
        run(["wineserver", "-w"], self.env, timeout=60)
        left = sorted(str(path) for path in installed & self.drive_files())
        check(not left, f"the uninstaller left {left}")
        for key in (UNINSTALL_KEY, MAKER_KEY):
            check(self.registry_key(key) is None, f"the uninstaller left the registry key {key}")
        self.say(f"uninstall took away all {len(installed)} files and folders of the install and its registry keys")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    exe, cpack_config = Path(sys.argv[1]), Path(sys.argv[2])
    if not exe.is_file():
        print(f"FAIL: {exe} is missing; build it first with "
              "'cmake --preset windows && cmake --build --preset windows'", file=sys.stderr)
        return 1
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import", "wine", "wineserver", "cpack",
                 "makensis"):
        if not shutil.which(tool):
            print(f"FAIL: {tool} is not installed", file=sys.stderr)
            return 1

    workdir = Path(tempfile.mkdtemp(prefix="tessaryn-wine-"))
    desktop = None
    try:
        check_program_file(exe)
        (workdir / "x-home").mkdir()
        desktop = Desktop(str(workdir), SCREEN, clean_environment(workdir / "x-home"))
        display = desktop.display.name
        started = time.monotonic()
        template = PrefixTemplate(workdir, display)
        print(f"Wine prefix template made in {time.monotonic() - started:.1f} s", flush=True)
        panels = {}
        for name, locale, close_key in (("zh_CN", {"LC_ALL": "zh_CN.UTF-8"}, "Escape"),
                                        ("C", {"LANG": "C"}, "alt+F4")):
            program_run = ProgramRun(exe, workdir, display, template, name, locale)
            try:
                panels[name] = program_run.run(close_key)
            finally:
                program_run.end()
        (chinese_page, chinese_panel), (c_page, c_panel) = panels["zh_CN"], panels["C"]
        check(chinese_page == 936 and c_page == 1252,
              f"the runs had the ANSI code pages {chinese_page} and {c_page}, not 936 and 1252")
        check(len(chinese_panel) == len(c_panel), "the side panel has another size under code page 1252")
        differing = sum(1 for a, b in zip(chinese_panel, c_panel) if a != b)
        check(differing == 0, f"the side panel differs in {differing} pixels between code pages 936 and 1252")
        print("side panel identical under code pages 936 and 1252: ok")

        failing_run = ProgramRun(exe, workdir, display, template, "no-browser", {"LANG": "C"},
                                 ("ieframe", "shdocvw"))
        try:
            failing_run.run_failing_start()
        finally:
            failing_run.end()

        unreachable_run = ProgramRun(exe, workdir, display, template, "unreachable", {"LANG": "C"})
        try:
            unreachable_run.run_unreachable()
        finally:
            unreachable_run.end()

        # Wine names the files on the Unix side in the locale's character set, which has to hold
        # the Chinese names of the Start-menu folder and shortcut.
        installer_run = InstallerRun(exe, workdir, display, template, "installer", {"LANG": "C.UTF-8"})
        try:
            installer_run.run_installer(pack_installer(cpack_config, workdir), exe)
        finally:
            installer_run.end()
    except (AssertionError, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if desktop:
            desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
