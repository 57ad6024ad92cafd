"""Processes: groups of spawned processes ended together, scans for the processes that carry a
marker in their environment, process trees, their memory and CPU time, and the file systems a
killed desktop service leaves mounted."""

import os
import re
import signal
import subprocess


class ProcessGroups:
    """Processes spawned each in a session (and so a process group) of its own, all ended at once,
    last started first."""

    def __init__(self, env):
        self.env = env  # a function returning the environment a process gets unless told otherwise
        self.processes = []

    def spawn(self, argv, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("env", self.env())
        process = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def groups(self):
        return {process.pid for process in self.processes}

    def end(self):
        """Kills every group and reaps its leader; returns the leaders' pids."""
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
            for pipe in (process.stdin, process.stdout, process.stderr):
                if pipe:
                    pipe.close()
        ended = self.groups()
        self.processes = []
        return ended


def _fields(pid):
    """The fields of /proc/<pid>/stat after the name, and the name (as the kernel keeps it, at most
    15 characters); None when the process is gone."""
    try:
        with open("/proc/%s/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2:].split(), stat[stat.index("(") + 1:stat.rindex(")")]


def process_table():
    """{pid: (parent pid, name, process group)} of every live process."""
    found = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        read = _fields(entry)
        if read and read[0][0] not in ("Z", "X"):
            fields, name = read
            found[int(entry)] = (int(fields[1]), name, int(fields[2]))
    return found


def descendants(pid, table):
    children = [child for child, (parent, _, _) in table.items() if parent == pid]
    return children + [grandchild for child in children for grandchild in descendants(child, table)]


def _environment_holds(pid, marker):
    try:
        with open("/proc/%s/environ" % pid, "rb") as f:
            return marker in f.read().split(b"\0")
    except OSError:  # gone meanwhile, or not ours to read
        return False


def marked_processes(marker):
    """(pid, name, process group) of each live process whose environment holds marker (bytes,
    NAME=VALUE); the name is the program file's, whole."""
    found = []
    for pid, (_, _, group) in process_table().items():
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                name = os.path.basename(f.read().split(b"\0")[0]).decode(errors="replace")
        except OSError:
            continue
        if _environment_holds(pid, marker):
            found.append((pid, name, group))
    return found


def tree(root, marker):
    """Pids of the live processes a program started: root and its descendants, and those whose
    environment holds marker (a helper that left the tree keeps its environment; Chromium
    overwrites its own with its process titles) with their descendants."""
    table = process_table()
    found = ({root} | {pid for pid in table if _environment_holds(pid, marker)}) & table.keys()
    while True:
        more = {pid for pid, (parent, _, _) in table.items() if parent in found} - found
        if not more:
            return sorted(found)
        found |= more


def kill(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def alive(pid):
    read = _fields(pid)
    return bool(read) and read[0][0] not in ("Z", "X")


def memory_kib(pid):
    """{"Rss": KiB, "Pss": KiB} of one process (from smaps_rollup), or None once it is gone."""
    values = {}
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("Rss", "Pss"):
                    values[key] = int(rest.split()[0])
    except OSError:
        return None
    return values


def pss_kib(pid):
    """The proportional set size of one process in KiB (0 once it is gone)."""
    return (memory_kib(pid) or {}).get("Pss", 0)


def peak_rss_kib(pid):
    """The most resident memory one process has had, in KiB (0 once it is gone)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            return next((int(line.split()[1]) for line in f if line.startswith("VmHWM:")), 0)
    except OSError:
        return 0


def cpu_seconds(pids):
    """CPU time of the processes and of the children they have reaped."""
    total = 0
    for pid in pids:
        read = _fields(pid)
        if read:
            total += sum(int(v) for v in read[0][11:15])
    return total / os.sysconf("SC_CLK_TCK")


def unmount_left_under(folder):
    """Unmounts what desktop services mounted in folder and left there when they were killed: the
    document portal's file system in the run-time folder. A mount left behind keeps the folder
    from being removed."""
    with open("/proc/self/mountinfo") as f:
        # The fifth field is the mount point, with blanks and backslashes escaped in octal.
        points = [re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), line.split()[4]) for line in f]
    for point in sorted((p for p in points if p.startswith(folder + os.sep)), key=len, reverse=True):
        subprocess.run(["fusermount3", "-u", "-z", point], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30)
