"""A fresh home for one run of a program: its XDG folders, a run-time folder, no sound server
started on demand, and a default web browser that records each address it is handed."""

import os

from kit.waiting import wait_until

# What a test's environment must not pass on from the caller's: another desktop's display, bus,
# proxies and folders.
CALLERS_DESKTOP = ("XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS",
                   "AT_SPI_BUS_ADDRESS", "http_proxy", "https_proxy", "no_proxy", "NO_PROXY", "all_proxy",
                   "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "GTK_MODULES",
                   "GDK_BACKEND", "DISPLAY", "XAUTHORITY")


def read_text(path):
    """The text of the file at path, or None where there is none."""
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return None


class Home:
    """home, config, data, cache and runtime folders under folder; env() is the caller's environment
    without its desktop, pointing at them."""

    def __init__(self, folder):
        self.folder = folder
        self.home = os.path.join(folder, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.cache = os.path.join(self.home, ".cache")
        self.runtime = os.path.join(folder, "runtime")
        for d in (self.config, self.data, self.cache, self.runtime, os.path.join(self.data, "applications"),
                  os.path.join(self.config, "pulse")):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        # A sound server runs only where a test starts one: none is spawned on demand.
        with open(os.path.join(self.config, "pulse", "client.conf"), "w") as f:
            f.write("autospawn = no\n")
        self.browser = DefaultBrowser(self)

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in CALLERS_DESKTOP}
        env.update(HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data, XDG_CACHE_HOME=self.cache,
                   XDG_RUNTIME_DIR=self.runtime, LANG="C.UTF-8")
        env.update(extra)
        return env

    def hand_over_to(self, uid):
        """Gives the folders to another user, for running a program as that user."""
        for folder, _, files in os.walk(self.folder):
            for path in [folder] + [os.path.join(folder, name) for name in files]:
                os.lchown(path, uid, uid)


class DefaultBrowser:
    """The desktop's handler for http and https addresses: a script that records the time and the
    address it was given, and the environment it was started with."""

    def __init__(self, home):
        self.record = os.path.join(home.folder, "browser-record")
        self.script = os.path.join(home.folder, "record-url")
        with open(self.script, "w") as f:
            f.write('#!/bin/sh\nenv > "%s"\nprintf "%%s %%s\\n" "$(date +%%s.%%N)" "$1" >> "%s"\n'
                    % (self.record + "-environment", self.record))
        os.chmod(self.script, 0o755)
        with open(os.path.join(home.data, "applications", "recording-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recording Browser\nNoDisplay=true\n"
                    f"Exec={self.script} %u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        with open(os.path.join(home.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=recording-browser.desktop\n"
                    "x-scheme-handler/https=recording-browser.desktop\n")

    def urls(self):
        """(time.time() of the hand-over, URL) for each URL the browser was given."""
        text = read_text(self.record) or ""
        return [(float(line.split(" ", 1)[0]), line.split(" ", 1)[1]) for line in text.splitlines() if " " in line]

    def environment(self):
        """The environment the browser was last started with, as a dict."""
        text = read_text(self.record + "-environment") or ""
        return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)

    def wait_for_urls(self, count, timeout=15):
        """Waits until the browser has been given count URLs; returns urls()."""
        return wait_until(lambda: len(self.urls()) >= count and self.urls(), timeout,
                          lambda: "%d URL(s) handed to the default browser (have %s)" % (count, self.urls()))
