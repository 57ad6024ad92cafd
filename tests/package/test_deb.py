"""The Debian package, made afresh from the build tree: what it holds, what Debian's checkers
say of it and, as root, its install with apt, a run of the installed program started by name,
and its purge, after which nothing of it may be left.

The install and purge change the machine, so they run only as root and one at a time across
the machine; a package left installed by an interrupted run is purged first."""

import configparser
import contextlib
import fcntl
import glob
import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from harness import Session, wait_until

CPACK_CONFIG = os.environ["TESSARYN_CPACK_CONFIG"]
APP_ID = os.environ["TESSARYN_APP_ID"]
VERSION = os.environ["TESSARYN_VERSION"]
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON = os.path.join(REPO, "src", "resources", "icon.png")

PACKAGE = "tessaryn-desktop"
PROGRAM = "/usr/games/tessaryn-desktop"
DESKTOP_ENTRY = "/usr/share/applications/%s.desktop" % APP_ID
THEME_ICON = "/usr/share/icons/hicolor/64x64/apps/%s.png" % APP_ID
METAINFO = "/usr/share/metainfo/%s.metainfo.xml" % APP_ID
FILES = {
    PROGRAM: 0o755,
    DESKTOP_ENTRY: 0o644,
    THEME_ICON: 0o644,
    METAINFO: 0o644,
    "/usr/share/man/man6/tessaryn-desktop.6.gz": 0o644,
    "/usr/share/doc/tessaryn-desktop/copyright": 0o644,
    "/usr/share/doc/tessaryn-desktop/changelog.gz": 0o644,
}
# Libraries the program links (found by dpkg-shlibdeps) and what it needs besides them at run time.
DEPENDS = ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libglib2.0-0", "libc6", "bubblewrap", "xdg-dbus-proxy",
           "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good", "gstreamer1.0-libav"]

# Installs of the package on this machine are taken one at a time, whichever checkout runs them.
INSTALL_LOCK = "/run/lock/tessaryn-desktop-package-test.lock"
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=600", "-o", "Dpkg::Use-Pty=0", "-y", "-q"]


def run(argv, **kwargs):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=600, **kwargs)


def package_status():
    """dpkg's status and version of the package, or "" when nothing of it is installed."""
    result = run(["dpkg-query", "-W", "-f", "${db:Status-Abbrev}${Version}", PACKAGE])
    status = result.stdout.strip()
    return status if result.returncode == 0 and status[1:2] not in ("", "n") else ""


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def window_class(session):
    """The (instance, class) pair of the program's WM_CLASS."""
    return tuple(re.findall(r'"([^"]*)"', session.window.property_text("WM_CLASS")))


def players_path():
    """PATH as Debian gives it to a player's log-in: root's lacks /usr/games."""
    path = os.environ.get("PATH", "/usr/bin:/bin").split(":")
    return ":".join(path + [d for d in ("/usr/local/games", "/usr/games") if d not in path])


@contextlib.contextmanager
def machine_wide_lock(timeout=900):
    with open(INSTALL_LOCK, "w") as lock:
        wait_until(lambda: _try_lock(lock), timeout, "the other package test on this machine to finish")
        yield


def _try_lock(lock):
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        time.sleep(1)
        return False


class DebianPackage(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessaryn-deb-")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, True)
        # apt reads a local package as its own unprivileged user.
        os.chmod(cls.tmp, 0o755)
        made = run(["cpack", "--config", CPACK_CONFIG, "-G", "DEB", "-B", os.path.join(cls.tmp, "out")])
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout)
        packages = glob.glob(os.path.join(cls.tmp, "out", "*.deb"))
        if len(packages) != 1:
            raise AssertionError("cpack made %s, not one Debian package" % packages)
        cls.deb = packages[0]
        cls.root = os.path.join(cls.tmp, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        info = run(["dpkg-deb", "-I", cls.deb]).stdout
        print(info, flush=True)
        cls.fields = dict(re.findall(r"^ ([A-Z][\w-]*): (.*)$", info, re.M))
        listing = run(["dpkg-deb", "-c", cls.deb]).stdout.splitlines()
        cls.entries = {line.split()[-1].lstrip(".").rstrip("/") or "/": line.split()[0] for line in listing}

    def staged(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def test_control_fields(self):
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        for field, value in [("Package", PACKAGE), ("Version", VERSION), ("Architecture", arch),
                             ("Section", "games"), ("Priority", "optional")]:
            with self.subTest(field):
                self.assertEqual(self.fields.get(field), value)
        self.assertRegex(self.fields.get("Maintainer", ""), r"^[^<>]+ <[^@<>]+@[^@<>]+>$")
        self.assertRegex(self.fields.get("Description", ""), r"^\S.{10,79}$")
        depends = {re.split(r"[\s(]", alternative.strip())[0]
                   for item in self.fields.get("Depends", "").split(",") for alternative in item.split("|")}
        self.assertEqual(sorted(set(DEPENDS) - depends), [], "missing from Depends: " + self.fields.get("Depends", ""))
        self.assertIn("fonts-wqy-zenhei", self.fields.get("Recommends", ""))

    def test_holds_its_files_in_debian_places_with_their_modes(self):
        files = {path: mode for path, mode in self.entries.items() if not mode.startswith("d")}
        self.assertEqual(sorted(files), sorted(FILES))
        for path, mode in FILES.items():
            with self.subTest(path):
                self.assertEqual(stat.S_IMODE(os.stat(self.staged(path)).st_mode), mode)
        self.assertTrue(all(mode == "drwxr-xr-x" for mode in self.entries.values() if mode.startswith("d")))

    def test_program_is_stripped(self):
        sections = run(["readelf", "-S", "-W", self.staged(PROGRAM)]).stdout
        for section in (".symtab", ".debug_info", ".comment"):
            with self.subTest(section):
                self.assertNotIn(" %s " % section, sections)

    def test_menu_entry_icon_and_component_name_one_another_by_the_application_id(self):
        entry = desktop_entry(self.staged(DESKTOP_ENTRY))
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"], os.path.basename(PROGRAM))
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["StartupWMClass"], APP_ID)
        self.assertEqual(entry["Terminal"], "false")
        self.assertEqual(entry["Categories"], "Game;")
        self.assertEqual(entry["Name"], entry["Name[zh_CN]"])
        self.assertRegex(entry["Name"], r"[\u4e00-\u9fff]")
        self.assertRegex(entry["Comment"], r"[\u4e00-\u9fff]")

        with open(self.staged(THEME_ICON), "rb") as f, open(ICON, "rb") as expected:
            picture = f.read()
            self.assertEqual(picture, expected.read())
        self.assertEqual(struct.unpack(">II", picture[16:24]), (64, 64))

        component = ElementTree.parse(self.staged(METAINFO)).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), os.path.basename(DESKTOP_ENTRY))
        self.assertEqual(component.findtext("name"), entry["Name"])
        self.assertEqual(component.find("releases/release").get("version"), VERSION)

    def test_changelog_names_the_packed_version(self):
        with gzip.open(self.staged("/usr/share/doc/tessaryn-desktop/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("%s (%s) " % (PACKAGE, VERSION)))

    def test_debian_checkers_find_nothing_wrong(self):
        lintian = run(["lintian", "--info", "--display-level", ">=info", "--fail-on", "error,warning", self.deb])
        print("lintian:\n" + lintian.stdout, flush=True)
        self.assertEqual(lintian.returncode, 0, lintian.stdout)
        validate = run(["desktop-file-validate", self.staged(DESKTOP_ENTRY)])
        self.assertEqual((validate.returncode, validate.stdout), (0, ""))
        appstream = run(["appstreamcli", "validate", "--no-net", "--explain", self.staged(METAINFO)])
        self.assertEqual(appstream.returncode, 0, appstream.stdout)

    def test_installs_runs_by_name_and_purges_without_a_trace(self):
        if os.geteuid() != 0:
            if os.environ.get("CI"):
                self.fail("CI must run the package test as root, to install the package")
            self.skipTest("installing the package needs root")
        with machine_wide_lock():
            if package_status():
                print("purging %s left installed (%s)" % (PACKAGE, package_status()), flush=True)
                self.apt("purge", PACKAGE)
            there_before = {path for path in self.entries if os.path.lexists(path)}
            self.assertFalse(there_before & set(FILES), "files of the package are there before its install")

            self.apt("install", os.path.abspath(self.deb))
            try:
                self.assertEqual(package_status(), "ii " + VERSION)
                self.run_installed_program()
            finally:
                self.apt("purge", PACKAGE)

            self.assertEqual(package_status(), "")
            left = sorted(path for path in self.entries if os.path.lexists(path) and path not in there_before)
            self.assertEqual(left, [], "left behind by the purge")

    def apt(self, command, *arguments):
        result = run(APT + [command, *arguments], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        print(result.stdout, flush=True)
        self.assertEqual(result.returncode, 0, "apt-get %s failed" % command)

    def run_installed_program(self):
        """A player's start from the menu: the program by name from PATH, the window, Esc."""
        entry = desktop_entry(DESKTOP_ENTRY)
        self.assertEqual(shutil.which(entry["Exec"], path=players_path()), PROGRAM)
        with Session() as session:
            session.start_program(env={"PATH": players_path()})
            session.wait_for_window()
            self.assertEqual(os.readlink("/proc/%d/exe" % session.program.pid), PROGRAM)
            self.assertEqual(window_class(session), (entry["StartupWMClass"],) * 2)
            session.wait_for_page()
            session.window.key("Escape")
            self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
            session.assert_no_helpers_left()


if __name__ == "__main__":
    unittest.main()
