"""Runs the real desktop program on a virtual display and watches what it does, with the test kit
(tests/kit) for the parts.

A Session is one run's world: a fresh home with a recording default browser, a recording proxy
serving the game site's pages (pages.py), a desktop (Xvfb and openbox, shared by the sessions of
a test module, see module_desktop) and the program, started under its own D-Bus session. Its
parts are its attributes: folders, browser, proxy, desktop, x (queries and input on the
display), window (the program's window), program (the run: its process, output, helpers,
accessibility). Everything is torn down with its process groups, whatever the test's outcome.
"""

import faulthandler
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from kit import facts, processes, users  # noqa: E402
from kit.accessibility import Accessibility  # noqa: E402
from kit.display import Desktop, XSettings  # noqa: E402
from kit.home import Home, read_text  # noqa: E402
from kit.processes import ProcessGroups  # noqa: E402
from kit.proxy import Answer, RecordingProxy  # noqa: E402
from kit.waiting import assert_stays, wait_until  # noqa: E402, F401 (assert_stays for the tests)
from kit.xwindows import X  # noqa: E402
from pages import (BEACON_PREFIX, ENTRY_COOKIE, ORIGIN_MARK, PAGE_INPUT_CLIENT_POINT, entry_page,  # noqa: E402
                   second_page)

REPO = os.path.dirname(os.path.dirname(HERE))
PYTHON = "/usr/bin/python3"  # Debian's, the one with python3-gi
PROGRAM = os.environ.get("TESSARYN_PROGRAM") or os.path.join(REPO, "build", "linux", "tessaryn-desktop")
ARTIFACTS = os.environ.get("TESSARYN_E2E_ARTIFACTS") or os.path.join(os.path.dirname(PROGRAM), "e2e-artifacts")
SCREEN = (1920, 1080)

# The program's design, from its own core.
DESIGN = facts.load(os.environ.get("TESSARYN_DESIGN") or os.path.join(os.path.dirname(PROGRAM), "tests",
                                                                        "tessaryn-design"))
GAME_ENTRY_URL = DESIGN.sites["game_entry_url"]
MAKER_SITE_URL = DESIGN.sites["maker_site_url"]
MAKER_SOFTWARE_SITE_URL = DESIGN.sites["maker_software_site_url"]
FIRST_PARTNER_SITE_URL = DESIGN.sites["first_partner_site_url"]
SECOND_PARTNER_SITE_URL = DESIGN.sites["second_partner_site_url"]
TITLE = DESIGN.title
OUTER_SIZE = DESIGN.outer_size
TAB_ORDER = DESIGN.tab_order
BUTTONS = {button.name: (button.label, button.rect) for button in DESIGN.buttons()}  # in tab order
LABELS = [button.label for button in DESIGN.buttons()]
# The framed caption along the bottom: the colour of each row (or column) of its frame's bands
# from the outer edge in, and its text area, the frame's inside, in client pixels (the client
# area starts at x 0).
FOOTER = DESIGN.footer
FOOTER_BAND = FOOTER.band
FOOTER_FRAME = FOOTER.frame["width"]
FOOTER_TEXT = (max(FOOTER.left + FOOTER_FRAME, 0), FOOTER.top + FOOTER_FRAME,
               FOOTER.left + FOOTER.width - FOOTER_FRAME - max(FOOTER.left + FOOTER_FRAME, 0),
               FOOTER.height - 2 * FOOTER_FRAME)
CAPTION = DESIGN.caption.rect
# The part of the client area where the game view shows: left of the side panel, above the footer.
VIEW_AREA = (0, 0, DESIGN.game_view.left + DESIGN.game_view.width, FOOTER.top)
# The program's own page in the game view when the game cannot be shown.
OWN_PAGE_BACKGROUND = (240, 240, 240)

WEBKIT_HELPERS = ("WebKitWebProcess", "WebKitNetworkProcess", "WebKitGPUProcess")

# A module that runs past its time limit shows, before it is killed, where each thread waits.
if os.environ.get("TESSARYN_E2E_STACKS_AFTER"):
    faulthandler.dump_traceback_later(float(os.environ["TESSARYN_E2E_STACKS_AFTER"]))



def game_site(proxy):
    """Serves the game site's entry page, which sets the log-in cookie, and its second page."""
    cookie = [("Set-Cookie", ENTRY_COOKIE + "; Max-Age=86400; Path=/")]
    proxy.serve(GAME_ENTRY_URL, lambda serial: Answer(entry_page(serial), headers=cookie))
    proxy.serve(urllib.parse.urljoin(GAME_ENTRY_URL, "/second.html"), second_page())
    return proxy


_module_desktops = {}


def module_desktop(screen, window_manager=True):
    """A desktop for the sessions of the running test module, started by the first that asks and
    ended after the module's last test. Each session still has its own home, proxy and program;
    a program's windows go with it, and the pointer is moved out of the way for the next."""
    key = (screen, window_manager)
    if key not in _module_desktops:
        folder = tempfile.mkdtemp(prefix="tessaryn-e2e-desktop-")
        _module_desktops[key] = Desktop(folder, screen, Home(folder).env(), window_manager)
        unittest.addModuleCleanup(_end_module_desktop, key)
    return _module_desktops[key]


def _end_module_desktop(key):
    desktop = _module_desktops.pop(key)
    desktop.close()
    shutil.rmtree(desktop.folder, ignore_errors=True)


class ProgramRun:
    """One start of the program in a session: its process, pid, output and the processes it started."""

    def __init__(self, session, argv, env, log):
        self.session = session
        self.pid_file = os.path.join(session.tmp, "program-pid")
        self.bus_file = os.path.join(session.tmp, "bus-address")
        for left_by_an_earlier_start in (self.bus_file, self.pid_file):
            if os.path.exists(left_by_an_earlier_start):
                os.remove(left_by_an_earlier_start)
        self._log = log
        self.started_at = time.monotonic()
        self.started_at_wall = time.time()
        self.process = session.groups.spawn(argv, env=env, stdout=log, stderr=subprocess.STDOUT)
        self.pid = int(wait_until(self._started, 10, "the program to start"))
        self._access = None

    def _started(self):
        pid = read_text(self.pid_file)
        if not pid and self.process.poll() is not None:
            raise AssertionError("the program's start ended with %s: %s" % (self.process.returncode, self.output()))
        return pid

    @property
    def access(self):
        """The program's push buttons and page, read through its accessibility bus."""
        if self._access is None:
            env = self.session.env(DBUS_SESSION_BUS_ADDRESS=self.bus_address())
            self._access = Accessibility(self.session.groups.spawn, env, self.pid, self.poll)
        return self._access

    def poll(self):
        return self.process.poll()

    def output(self):
        return read_text(self._log.name) or ""

    def wait_for_exit(self, timeout=15):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %d s" % timeout) from None

    def bus_address(self):
        """The address of the program's D-Bus session."""
        return wait_until(lambda: read_text(self.bus_file), 10, "the program's D-Bus session")

    def kill_page_process(self):
        """Kills the WebKit process that runs the game view's page, as a crash would end it."""
        pages = [pid for pid, name, _ in self.session.webkit_helpers() if name == "WebKitWebProcess"]
        if not pages:
            raise AssertionError("the game view runs no page process")
        processes.kill(pages)
        wait_until(lambda: not set(pages) & {pid for pid, _, _ in self.session.webkit_helpers()}, 10,
                   "the page process to end")

    def memory_kib(self):
        """The proportional set size of the program and its WebKit processes together, in KiB."""
        helpers = [pid for pid, _, _ in self.session.webkit_helpers()]
        return sum(processes.pss_kib(pid) for pid in [self.pid] + helpers)

    def memory_level_kib(self, seconds=9, settle_within=40):
        """The memory's level: the median of one sample a second over seconds, since the engine's
        collections move it by some 5% from one second to the next; taken once the level has
        settled (its two halves of the span within 3% of each other), as the engine gives back
        what a page's load took only some seconds after the load."""
        samples = []
        deadline = time.monotonic() + settle_within
        while True:
            samples.append(self.memory_kib())
            span = samples[-seconds:]
            if len(span) == seconds:
                first, last = statistics.median(span[:seconds // 2]), statistics.median(span[-(seconds // 2):])
                if abs(last - first) <= 0.03 * first:
                    return statistics.median(span)
            if time.monotonic() > deadline:
                raise AssertionError("the memory did not settle: %s KiB, a second apart" % samples)
            time.sleep(1.0)


class Session:
    """One virtual desktop with the program on it. Use as a context manager or via start(). With
    shared, the display and window manager are the test module's (module_desktop); without,
    the session's own."""

    def __init__(self, screen=SCREEN, hold_entry=False, shared=True):
        self.screen, self._shared = screen, shared
        self.tmp = tempfile.mkdtemp(prefix="tessaryn-e2e-")
        self.marker = ("TESSARYN_E2E_SESSION=" + self.tmp).encode()
        self.folders = Home(self.tmp)
        self.browser = self.folders.browser
        self.groups = ProcessGroups(self.env)
        self.program_groups = set()
        self.desktop = self.x = self.window = self.program = None
        self._own_desktop = None
        self._closed = False
        self._logs = []
        self.proxy = game_site(RecordingProxy(BEACON_PREFIX))
        if hold_entry:
            self.proxy.hold(GAME_ENTRY_URL)

    def env(self, **extra):
        display = {"DISPLAY": self.desktop.display.name} if self.desktop else {}
        return self.folders.env(TESSARYN_E2E_SESSION=self.tmp, **display, **extra)

    def start(self, window_manager=True):
        """Brings up the display and the window manager (the program is started separately)."""
        try:
            if self._shared:
                self.desktop = module_desktop(self.screen, window_manager)
            else:
                # Without the session's marker: the desktop is not the program's.
                self.desktop = self._own_desktop = Desktop(self.tmp, self.screen, self.folders.env, window_manager)
            self.x = X(self.env())
            # What an earlier session on a shared display left there: the pointer where it
            # clicked, and the address of its accessibility bus, gone with it, on the root window.
            self.x.run("xdotool", "mousemove", "0", "0")
            self.x.run("xprop", "-root", "-remove", "AT_SPI_BUS")
        except BaseException:
            self.close()
            raise
        return self

    def start_program(self, *args, env=None, bus=True, read_only=(), prefix=(), program=PROGRAM):
        """Starts the program and returns its ProgramRun. With bus, the program gets a D-Bus session
        of its own; without, it finds none at all. The folders read_only are mounted read-only for
        it alone, so that nobody, root included, can write there. prefix is a command that runs
        the session with the program (see start_as_unprivileged_user)."""
        log = open(os.path.join(self.tmp, "program.log"), "w")
        self._logs.append(log)
        wrapper = 'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$0.tmp" && mv "$0.tmp" "$0"; ' \
                  'echo $$ > "$1.tmp" && mv "$1.tmp" "$1"; shift; exec "$@"'
        session_bus = ["dbus-run-session", "--"] if bus else []
        mounts = []
        if read_only:
            # A mount namespace of the program's own; each step execs, so the pid stays the program's.
            remount = 'for dir; do [ "$dir" = -- ] && break; mount --bind "$dir" "$dir" && ' \
                      'mount -o remount,bind,ro "$dir" || exit 1; shift; done; shift; exec "$@"'
            mounts = ["unshare", "--mount", "/bin/sh", "-c", remount, "sh", *read_only, "--"]
        argv = [*prefix, *session_bus, "/bin/sh", "-c", wrapper, os.path.join(self.tmp, "bus-address"),
                os.path.join(self.tmp, "program-pid"), *mounts, program, *args]
        self.program = ProgramRun(self, argv, self.env(http_proxy=self.proxy.url, **(env or {})), log)
        self.program_groups.add(self.program.process.pid)
        return self.program

    def start_as_unprivileged_user(self, user_namespaces=True):
        """Starts the program as the user nobody in a user namespace of its own (one in which no
        further user namespace can be made without user_namespaces), from a copy that nobody can
        reach wherever the build lies. Skips the test where the machine allows no such run."""
        problem = users.missing_user_namespace()
        if problem:
            raise unittest.SkipTest(problem)
        program = users.reachable_copy(PROGRAM, self.tmp)
        self.folders.hand_over_to(users.UNPRIVILEGED_UID)
        return self.start_program(prefix=users.as_unprivileged_user(user_namespaces), program=program)

    def start_settings(self, scale):
        """Starts an XSETTINGS manager that sets the desktop's window scale."""
        return XSettings(self.groups, self.tmp, self.env(), scale)

    def wait_for_window(self, timeout=30):
        """Waits until the window manager manages a window of the program; returns it."""
        def find():
            if self.program.poll() is not None:
                raise AssertionError("the program ended with %s before showing a window: %s"
                                     % (self.program.poll(), self.program.output()))
            return self.x.window_of(self.program.pid)
        self.window = wait_until(find, timeout, "the program's window")
        self.window_shown_at = time.monotonic()
        return self.window

    @property
    def a11y(self):
        """The program's push buttons and page, read through its accessibility bus."""
        return self.program.access

    def processes_of_the_program(self):
        """(pid, name, process group) of every live process that the program started, itself
        included: everything of the session but the desktop and the test's own tools."""
        own = self.groups.groups() - self.program_groups
        return [p for p in processes.marked_processes(self.marker) if p[2] not in own]

    def webkit_helpers(self):
        """(pid, name, process group) of the WebKit helpers started in the session still alive."""
        return [p for p in processes.marked_processes(self.marker) if p[1] in WEBKIT_HELPERS]

    def assert_no_helpers_left(self, grace=5):
        """The WebKit processes end with the program (after the grace it takes them to notice)."""
        wait_until(lambda: not self.webkit_helpers(), grace,
                   lambda: "the WebKit helpers to end with the program (left: %s)" % self.webkit_helpers())

    def assert_nothing_left(self, grace=5):
        """Nothing that the program started outlives it (after the grace it takes them to notice)."""
        wait_until(lambda: not self.processes_of_the_program(), grace,
                   lambda: "everything the program started to end with it (left: %s)" % self.processes_of_the_program())

    # --- what the tests do with the game's pages --------------------------------------------

    def click_button(self, name):
        left, top, width, height = DESIGN.button(name).rect
        self.window.click(left + width // 2, top + height // 2)

    def wait_for_pixel(self, client_point, rgb, timeout=20):
        wait_until(lambda: self.window.screenshot().pixel(*client_point) == rgb, timeout,
                   "client pixel %s to become %s" % (client_point, rgb))

    def wait_for_page(self, timeout=20):
        """Waits until the entry page is drawn in the game view."""
        self.wait_for_pixel((0, 0), ORIGIN_MARK, timeout)

    def wait_for_own_page(self, timeout=20):
        """Waits until the game view shows the program's own page in place of the game."""
        self.wait_for_pixel((500, 300), OWN_PAGE_BACKGROUND, timeout)

    def wait_for_beacon(self, what, timeout=10):
        wait_until(lambda: what in self.proxy.beacons(), timeout,
                   lambda: "the page to report %r (it reported %s)" % (what, self.proxy.beacons()))

    def wait_for_entry_requests(self, count, timeout=20):
        wait_until(lambda: self.proxy.count(GAME_ENTRY_URL) >= count, timeout,
                   lambda: "%d request(s) for the game entry URL (requests: %s)" % (count, self.proxy.pages()))

    def focus_page(self):
        """Clicks into the page's text input and waits until the page sees typed keys."""
        self.window.click(*PAGE_INPUT_CLIENT_POINT)
        self.type_into_page("q")

    def type_into_page(self, char):
        before = self.proxy.beacons().count("key/" + char)
        self.window.key(char)
        wait_until(lambda: self.proxy.beacons().count("key/" + char) > before, 10,
                   "the page to receive the key %r" % char)

    def open_other_window(self):
        """Starts another program's window and waits until it has taken the focus."""
        process = self.groups.spawn([PYTHON, os.path.join(HERE, "other_window.py")])
        other = wait_until(lambda: self.x.window_of(process.pid), 20, "the other window")
        other.activate()
        return other

    def theme_colour(self, name, **env):
        """A named colour of the GTK theme as a GTK program on this desktop sees it."""
        script = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk; "
                  "found, c = Gtk.Window().get_style_context().lookup_color(%r); "
                  "print(found and '%%d %%d %%d' %% tuple(round(v * 255) for v in (c.red, c.green, c.blue)))" % name)
        out = subprocess.run([PYTHON, "-c", script], env=self.env(**env), stdout=subprocess.PIPE, text=True,
                             timeout=30, check=True).stdout.split()
        if len(out) != 3:
            raise AssertionError("the GTK theme has no colour %s" % name)
        return tuple(int(v) for v in out)

    def assert_still_logged_in_on_the_next_start(self):
        """Starts the program again after a first run that got the game site's log-in cookie and
        checks that its first request sends it, then closes it with Esc."""
        first_run = self.proxy.count(GAME_ENTRY_URL)
        self.start_program()
        self.wait_for_window()
        self.wait_for_entry_requests(first_run + 1)
        sent = self.proxy.cookies_sent(GAME_ENTRY_URL)
        if sent[0] is not None or sent[first_run] != ENTRY_COOKIE:
            raise AssertionError("cookies sent with the game entry URL, request by request (%d in the first run): %s"
                                 % (first_run, sent))
        self.window.key("Escape")
        code = self.program.wait_for_exit()
        if code != 0:
            raise AssertionError("the second run ended with %s: %s" % (code, self.program.output()))

    # --- tear-down --------------------------------------------------------------------------

    def close(self):
        """Ends every process this session started and whatever they left behind; fails if a WebKit
        helper had escaped them."""
        if self._closed:
            return
        self._closed = True
        groups = self.groups.end()
        left = [p for p in processes.marked_processes(self.marker) if p[2] not in groups]
        processes.kill([pid for pid, _, _ in left])
        escaped = [p for p in left if p[1] in WEBKIT_HELPERS]
        if self._own_desktop:
            self._own_desktop.close()
        processes.unmount_left_under(self.tmp)
        self.proxy.close()
        for log in self._logs:
            log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)
        if escaped:
            raise AssertionError("WebKit helpers left their process group and outlived it: %s" % escaped)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()


def start_session(test, screen=SCREEN, hold_entry=False, args=(), env=None, bus=True):
    """A desktop with the program showing its window, closed by test's (class) clean-up."""
    if not os.access(PROGRAM, os.X_OK):
        raise AssertionError("the program is not built: " + PROGRAM)
    session = Session(screen, hold_entry).start()
    (test.addClassCleanup if isinstance(test, type) else test.addCleanup)(session.close)
    session.start_program(*args, env=env, bus=bus)
    session.wait_for_window()
    return session


class ProgramTestCase(unittest.TestCase):
    """Each test gets its own home and a freshly started program."""

    screen = SCREEN
    hold_entry = False

    def setUp(self):
        self.session = start_session(self, self.screen, self.hold_entry)


class SharedProgramTestCase(unittest.TestCase):
    """The tests of the class only look, so they share one program start."""

    screen = SCREEN
    program_env = None

    @classmethod
    def setUpClass(cls):
        cls.session = start_session(cls, cls.screen, env=cls.program_env)
