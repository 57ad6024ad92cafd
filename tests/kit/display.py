"""A virtual desktop: an Xvfb display, the openbox window manager, a session bus and an XSETTINGS
manager, each started into a ProcessGroups and ended with it.

    desktop = Desktop(folder, (1920, 1080), base_env)   # Xvfb and openbox
    env = desktop.env()                                 # base_env with DISPLAY
    desktop.close()
"""

import os
import re
import select
import shutil
import signal
import subprocess

from kit.processes import ProcessGroups
from kit.waiting import wait_until
from kit.xwindows import X


def _read_line_from(spawn, argv, what):
    """Starts argv, which writes one line to the file descriptor given for {fd}; returns the line."""
    read_end, write_end = os.pipe()
    try:
        spawn([arg.format(fd=write_end) for arg in argv], pass_fds=(write_end,))
    finally:
        os.close(write_end)
    with os.fdopen(read_end) as f:
        ready, _, _ = select.select([f], [], [], 30)
        line = f.readline().strip() if ready else ""
    if not line:
        raise AssertionError("%s did not start" % what)
    return line


class Display:
    """Xvfb on a free display number, whose test device has sent its first key."""

    def __init__(self, groups, folder, screen):
        self.screen = screen
        log = os.path.join(folder, "xvfb.log")
        with open(log, "w") as f:
            try:
                number = _read_line_from(
                    lambda argv, **kw: groups.spawn(argv, stderr=f, **kw),
                    ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "%dx%dx24" % screen, "-nolisten", "tcp",
                     "-noreset"], "Xvfb")
            except AssertionError:
                raise AssertionError("Xvfb did not start: " + open(log).read()) from None
        self.name = ":" + number
        # The first key from the test device makes it the core keyboard's source, and every client
        # is told to reload its key map; a window manager then drops its key bindings for a moment
        # and a key pressed in that moment goes to the focused window instead. The display gets
        # that first key now, before any client would be told.
        subprocess.run(["xdotool", "key", "shift"], env=dict(groups.env(), DISPLAY=self.name), check=True,
                       timeout=30)


class WindowManager:
    """openbox with Debian's default configuration, once it manages the screen."""

    def __init__(self, groups, folder, x):
        self._config = os.path.join(folder, "openbox-rc.xml")
        self._x = x
        shutil.copy("/etc/xdg/openbox/rc.xml", self._config)
        self._log = open(os.path.join(folder, "openbox.log"), "w")
        self.process = groups.spawn(["openbox", "--config-file", self._config], env=x.env, stderr=self._log)
        wait_until(lambda: x.root_window_property("_NET_SUPPORTING_WM_CHECK"), 10,
                   "the window manager to manage the screen")

    def set_title_font_size(self, points):
        """Gives the active window's title another font size, and with it another frame, as a
        user who changes the desktop's theme does."""
        with open(self._config) as file:
            config = file.read()
        config, count = re.subn(r'(<font place="ActiveWindow">.*?<size>)\d+(</size>)',
                                r"\g<1>%d\g<2>" % points, config, flags=re.S)
        if count != 1:
            raise AssertionError("openbox's configuration names no font size for the active window's title")
        with open(self._config, "w") as file:
            file.write(config)
        self._x.run("openbox", "--reconfigure")

    def close(self):
        self._log.close()


class SessionBus:
    """A D-Bus session bus daemon, as a desktop session runs one."""

    def __init__(self, groups, env):
        self.address = _read_line_from(
            lambda argv, **kw: groups.spawn(argv, env=env, **kw),
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "the session bus")


class XSettings:
    """An XSETTINGS manager (xsettingsd) that sets the desktop's window scale, as a desktop's
    display settings do (GDK_SCALE, where given, overrides it)."""

    def __init__(self, groups, folder, env, scale):
        self._config = os.path.join(folder, "xsettings")
        self._log = os.path.join(folder, "xsettingsd.log")
        self._write(scale)
        with open(self._log, "w") as f:
            self._process = groups.spawn(["xsettingsd", "--config", self._config], env=env, stderr=f)
        wait_until(lambda: "Took ownership" in self._logged(), 10, "the settings manager to start")

    def _write(self, scale):
        with open(self._config, "w") as f:
            f.write("Gdk/WindowScalingFactor %d\n" % scale)

    def _logged(self):
        with open(self._log) as f:
            return f.read()

    def set_window_scale(self, scale):
        loads = self._logged().count("Loaded")
        self._write(scale)
        self._process.send_signal(signal.SIGHUP)
        wait_until(lambda: self._logged().count("Loaded") > loads, 10, "the settings to be reloaded")


class Desktop:
    """A display of screen's size with, unless told otherwise, a window manager, and with
    session_bus a session bus. base_env is the environment (a dict or a function returning one)
    that its processes and env() start from; folder takes its logs and configuration."""

    def __init__(self, folder, screen, base_env, window_manager=True, session_bus=False):
        self.folder = folder
        self._base_env = base_env
        self._extra = {}
        self.groups = ProcessGroups(self.env)
        self.window_manager = None
        try:
            self.display = Display(self.groups, folder, screen)
            self._extra["DISPLAY"] = self.display.name
            self.x = X(self.env())
            if session_bus:
                self._extra["DBUS_SESSION_BUS_ADDRESS"] = SessionBus(self.groups, self.env()).address
            if window_manager:
                self.window_manager = WindowManager(self.groups, folder, self.x)
        except BaseException:
            self.close()
            raise

    @property
    def screen(self):
        return self.display.screen

    def env(self, **extra):
        env = dict(self._base_env() if callable(self._base_env) else self._base_env)
        env.update(self._extra)
        env.update(extra)
        return env

    def close(self):
        self.groups.end()
        if self.window_manager:
            self.window_manager.close()
