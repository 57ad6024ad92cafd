"""The engine's sandbox: the web process runs in namespaces of its own, and where the sandbox cannot
start the game still shows, without it, and the program says so once."""

import os
import re
import unittest

from harness import Session, start_session, users, wait_until

# Namespaces the sandbox gives the web process (the user namespace only where it is needed: the
# unprivileged user gets one, root needs none).
SANDBOX_NAMESPACES = ("pid", "mnt", "net", "uts")
SANDBOX_MESSAGE = "without the engine's sandbox"


def namespaces(pid, kinds=SANDBOX_NAMESPACES + ("user",)):
    return {kind: os.readlink("/proc/%d/ns/%s" % (pid, kind)) for kind in kinds}


def helper(session, name):
    return wait_until(lambda: next((pid for pid, found, _ in session.webkit_helpers() if found == name), None), 10,
                      "the %s" % name)


def start_as_unprivileged_user(test, user_namespaces):
    session = Session().start()
    test.addCleanup(session.close)
    session.start_as_unprivileged_user(user_namespaces)
    session.wait_for_window()
    return session


class Sandboxed(unittest.TestCase):

    def check_sandboxed(self, session, own_user_namespace):
        session.wait_for_page()
        program = namespaces(session.program.pid)
        web = namespaces(helper(session, "WebKitWebProcess"))
        for kind in SANDBOX_NAMESPACES:
            self.assertNotEqual(web[kind], program[kind], "the web process shares the program's %s namespace" % kind)
        if own_user_namespace:
            self.assertNotEqual(web["user"], program["user"])
        # The network process is outside the sandbox: it is the one that reaches the network.
        self.assertEqual(namespaces(helper(session, "WebKitNetworkProcess")), program)
        self.assertNotIn(SANDBOX_MESSAGE, session.program.output())
        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        session.assert_no_helpers_left()

    def test_the_web_process_runs_in_namespaces_of_its_own(self):
        with self.subTest("as root"):
            self.check_sandboxed(start_session(self, (1920, 1080)), own_user_namespace=False)
        with self.subTest("as an unprivileged user"):
            problem = users.missing_unprivileged_user_namespaces()
            if problem:
                self.skipTest(problem)
            self.check_sandboxed(start_as_unprivileged_user(self, user_namespaces=True), own_user_namespace=True)


class DesktopPortal(unittest.TestCase):

    def test_the_program_asks_for_the_portal_before_its_page_process_waits_for_it(self):
        # The sandboxed page process reads the desktop's settings through the desktop portal and
        # waits for it when it starts. On this desktop, as on many, the bus starts the portal on
        # demand: the program asks for it at its first moment.
        session = start_session(self, (1920, 1080))
        session.wait_for_page()
        activations = re.findall(r"Activating service name='org\.freedesktop\.portal\.Desktop' requested by "
                                 r"'[^']*' \(uid=\d+ pid=(\d+)", session.program.output())
        self.assertEqual(activations[:1], [str(session.program.pid)], session.program.output())


class WithoutUserNamespaces(unittest.TestCase):

    def test_the_game_shows_without_the_sandbox_and_the_program_says_so_once(self):
        session = start_as_unprivileged_user(self, user_namespaces=False)
        session.wait_for_page()
        self.assertEqual(namespaces(helper(session, "WebKitWebProcess")), namespaces(session.program.pid))
        session.click_button("按钮1")  # a fresh navigation to the game, as the player can start one
        session.wait_for_entry_requests(2)
        session.wait_for_page()
        session.window.key("Escape")
        self.assertEqual(session.program.wait_for_exit(), 0, session.program.output())
        lines = [line for line in session.program.output().splitlines() if SANDBOX_MESSAGE in line]
        self.assertEqual(len(lines), 1, session.program.output())
        self.assertTrue(lines[0].startswith("tessaryn-desktop: "), lines[0])


if __name__ == "__main__":
    unittest.main()
