"""Runs a command as the unprivileged user nobody, in a user namespace of its own.

Usage: unprivileged.py [--no-user-namespaces] command [argument ...]

With --no-user-namespaces, no further user namespace can be made inside it, as on a kernel or in
a container that allows none to unprivileged users. Must be started as root (it maps the whole
range of users into the namespace). The exit status is the command's.
"""

import ctypes
import os
import sys

CLONE_NEWUSER = 0x10000000
NOBODY = 65534
MAPPED = "0 0 65536\n"


def main():
    argv = sys.argv[1:]
    no_user_namespaces = bool(argv) and argv[0] == "--no-user-namespaces"
    if no_user_namespaces:
        argv = argv[1:]
    if not argv:
        sys.exit(__doc__)

    libc = ctypes.CDLL(None, use_errno=True)
    unshared_read, unshared_write = os.pipe()
    mapped_read, mapped_write = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(unshared_read)
        os.close(mapped_write)
        if libc.unshare(CLONE_NEWUSER) != 0:
            os.write(2, b"unprivileged.py: unshare: %s\n" % os.strerror(ctypes.get_errno()).encode())
            os._exit(126)
        os.write(unshared_write, b"u")
        os.close(unshared_write)
        # Only the parent, outside the namespace, may map more than its own user into it.
        if os.read(mapped_read, 1) != b"m":
            os._exit(126)
        if no_user_namespaces:
            with open("/proc/sys/user/max_user_namespaces", "w") as f:
                f.write("0")
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
        os.execvp(argv[0], argv)

    os.close(unshared_write)
    os.close(mapped_read)
    if os.read(unshared_read, 1) == b"u":
        for name, text in (("uid_map", MAPPED), ("setgroups", "allow\n"), ("gid_map", MAPPED)):
            with open("/proc/%d/%s" % (child, name), "w") as f:
                f.write(text)
        os.write(mapped_write, b"m")
    os.close(mapped_write)
    _, status = os.waitpid(child, 0)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
