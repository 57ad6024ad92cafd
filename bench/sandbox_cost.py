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
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import harness  # noqa: E402
from kit import users  # noqa: E402
from kit.processes import descendants, memory_kib, process_table  # noqa: E402


def total(pids):
    """RSS and PSS of the processes together, in MiB."""
    sizes = [size for size in map(memory_kib, pids) if size]
    return sum(size["Rss"] for size in sizes) / 1024, sum(size["Pss"] for size in sizes) / 1024


def one_run(sandboxed):
    with harness.Session(shared=False) as session:
        started = session.start_as_unprivileged_user(user_namespaces=sandboxed).started_at
        session.wait_for_window()
        mapped = session.window_shown_at - started
        session.wait_for_entry_requests(1)
        first_request = session.proxy.requests[0][0] - started
        session.wait_for_page()
        drawn = time.monotonic() - started
        session.browser.wait_for_urls(1)
        time.sleep(1.0)  # let the engine settle after drawing
        table = process_table()
        program = [session.program.pid] + descendants(session.program.pid, table)
        names = sorted(table[pid][1] for pid in program if pid in table)
        # The services leave the bus daemon's tree but stay in the process group of the session.
        services = [pid for pid, (_, name, group) in table.items() if group == session.program.process.pid and
                    pid not in program and name not in ("python3", "dbus-run-sessio", "dbus-daemon", "record-url")]
        names += sorted(table[pid][1] for pid in services)
        result = (mapped, first_request, drawn, total(program), total(services), names)
        session.window.key("Escape")
        session.program.wait_for_exit()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="runs of each kind")
    runs = parser.parse_args().runs
    problem = users.missing_unprivileged_user_namespaces()
    if problem:
        sys.exit("cannot measure the sandbox here: " + problem)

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
