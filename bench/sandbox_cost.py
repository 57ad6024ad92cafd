"""Prints what the engine's sandbox costs the program at start-up and in memory.

Each run brings up a fresh virtual desktop and starts the program as the unprivileged user nobody
in a user namespace of its own: once where user namespaces can be made, so that the web process
runs in the sandbox, and once where none can, so that it runs without (the program's fallback).
Everything else is the same. The two kinds alternate. A run reports the time from the program's
start to its window being mapped, to the game view's first request and to the page being drawn;
then, once the promotion has run, the RSS and PSS (from /proc/<pid>/smaps_rollup) of the program
and its descendants (the WebKit processes, and with the sandbox bubblewrap and xdg-dbus-proxy),
and of the services the session's D-Bus started for it (the accessibility bus, and with the
sandbox the desktop portals, which a desktop session usually runs anyway). Nothing is asserted.
"""

import argparse
import os
import statistics
import time

import harness


def memory_kib(pid):
    """RSS and PSS of one process in KiB, or None when it has gone."""
    values = {}
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("Rss", "Pss"):
                    values[key] = int(rest.split()[0])
    except OSError:
        return None
    return values["Rss"], values["Pss"]


def processes():
    """{pid: (parent pid, name, process group)} of every live process."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        found[int(entry)] = (int(fields[1]), name, int(fields[2]))
    return found


def descendants(pid, table):
    children = [child for child, (parent, _, _) in table.items() if parent == pid]
    return children + [grandchild for child in children for grandchild in descendants(child, table)]


def total(pids):
    sizes = [size for size in map(memory_kib, pids) if size]
    return sum(rss for rss, _ in sizes) / 1024, sum(pss for _, pss in sizes) / 1024


def one_run(sandboxed):
    with harness.Session() as session:
        session.hand_over_to(harness.UNPRIVILEGED_UID)
        started = session.start_program(prefix=harness.unprivileged_user(user_namespaces=sandboxed))
        session.wait_for_window()
        mapped = session.window_shown_at - started
        session.wait_for_entry_requests(1)
        first_request = session.proxy.requests[0][0] - started
        session.wait_for_page()
        drawn = time.monotonic() - started
        session.wait_for_browser_urls(1)
        time.sleep(1.0)  # let the engine settle after drawing
        table = processes()
        program = [session.program_pid] + descendants(session.program_pid, table)
        names = sorted(table[pid][1] for pid in program if pid in table)
        # The services leave the bus daemon's tree but stay in the process group of the session.
        services = [pid for pid, (_, name, group) in table.items() if group == session.program.pid and
                    pid not in program and name not in ("python3", "dbus-run-sessio", "dbus-daemon", "record-url")]
        names += sorted(table[pid][1] for pid in services)
        result = (mapped, first_request, drawn, total(program), total(services), names)
        session.key("Escape")
        session.wait_for_exit()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="runs of each kind")
    runs = parser.parse_args().runs

    results = {True: [], False: []}
    for run in range(1, runs + 1):
        for sandboxed in (True, False):
            mapped, first_request, drawn, program, services, names = one_run(sandboxed)
            results[sandboxed].append((mapped, first_request, drawn, program, services))
            print("run %d %-10s mapped %4.0f ms, first request %4.0f ms, drawn %4.0f ms; program and its "
                  "processes RSS %5.1f MiB PSS %5.1f MiB; D-Bus services RSS %5.1f MiB PSS %5.1f MiB; %s"
                  % (run, "sandboxed" if sandboxed else "without", 1000 * mapped, 1000 * first_request,
                     1000 * drawn, *program, *services, " ".join(names)), flush=True)

    def median(sandboxed, pick):
        return statistics.median(pick(r) for r in results[sandboxed])

    rows = [("window mapped (ms)", lambda r: 1000 * r[0]), ("first request (ms)", lambda r: 1000 * r[1]),
            ("page drawn (ms)", lambda r: 1000 * r[2]), ("program PSS (MiB)", lambda r: r[3][1]),
            ("program RSS (MiB)", lambda r: r[3][0]), ("D-Bus services PSS (MiB)", lambda r: r[4][1])]
    print("\nmedians of %d runs each      sandboxed   without   difference" % runs)
    for label, pick in rows:
        with_sandbox, without = median(True, pick), median(False, pick)
        print("%-28s %9.1f %9.1f %+10.1f" % (label, with_sandbox, without, with_sandbox - without))


if __name__ == "__main__":
    main()
