"""Running a program as the unprivileged user nobody, in a user namespace of its own (see
unprivileged.py), and whether this machine allows what that needs."""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
UNPRIVILEGED_UID = 65534  # nobody
RUNNER = os.path.join(HERE, "unprivileged.py")


def as_unprivileged_user(user_namespaces=True):
    """A command prefix that runs the rest as nobody in a user namespace of its own, one in which no
    further user namespace can be made without user_namespaces."""
    return [sys.executable, RUNNER] + ([] if user_namespaces else ["--no-user-namespaces"])


def reachable_copy(program, folder):
    """A copy of program in a new folder under folder that every user may enter and run, wherever
    the build lies (a checkout in root's home, say, is no place for nobody to reach)."""
    place = os.path.join(folder, "program")
    os.makedirs(place, exist_ok=True)
    os.chmod(place, 0o755)
    copy = os.path.join(place, os.path.basename(program))
    shutil.copy2(program, copy)
    os.chmod(copy, 0o755)
    return copy


def _fails(argv):
    """Why argv failed (its error output), or None where it succeeded."""
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, timeout=30)
    return (result.stderr.strip() or "exit status %d" % result.returncode) if result.returncode else None


def missing_user_namespace():
    """Why nobody cannot be run in a user namespace of its own here, or None where it can."""
    if os.geteuid() != 0:
        return "running a program as another user needs root"
    problem = _fails(as_unprivileged_user() + ["true"])
    return problem and "no user namespace for the test: %s" % problem


def missing_unprivileged_user_namespaces():
    """Why an unprivileged user cannot make user namespaces here (as the engine's sandbox does), or
    None where it can."""
    problem = missing_user_namespace()
    if problem:
        return problem
    problem = _fails(as_unprivileged_user() + ["unshare", "--user", "true"])
    return problem and "no user namespaces for an unprivileged user: %s" % problem
