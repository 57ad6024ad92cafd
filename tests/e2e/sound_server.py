"""A desktop's sound server for one session, and a recorder of what reaches it.

The session's own Debian pulseaudio, started as a plain process of the session (no system-wide
daemon, no autospawn), with one null sink as the default and its socket where a desktop's is,
$XDG_RUNTIME_DIR/pulse/native. The recorder reads the sink's monitor with parec.
"""

import array
import math
import os
import re
import shutil
import subprocess
import threading
import time
import unittest

from harness import wait_until

SINK = "e2e"
RATE = 16000  # samples a second, one channel: ample for the tones the tests play
WINDOW = 0.05  # seconds a level is taken over
SILENCE = 0.005  # RMS level (full scale 1.0) at and below which a window counts as silent


class SoundServer:
    """pulseaudio with a null sink, serving the session's $XDG_RUNTIME_DIR/pulse/native; with
    microphone, also a silent source, which the engine offers the page as a microphone."""

    def __init__(self, session, microphone=False):
        self.session = session
        self.socket = os.path.join(session.folders.runtime, "pulse", "native")
        self._log = open(os.path.join(session.tmp, "pulseaudio.log"), "w")
        # No display and no session bus: the server must not start a D-Bus daemon of its own.
        env = session.env()
        env.pop("DISPLAY", None)
        if not shutil.which("pulseaudio"):
            raise unittest.SkipTest("no sound server here: pulseaudio is not installed")
        session.groups.spawn(["pulseaudio", "--daemonize=no", "-n", "--use-pid-file=no", "--exit-idle-time=-1",
                        "--disallow-exit", "--realtime=no", "--high-priority=no", "--log-target=stderr",
                        "-L", "module-null-sink sink_name=%s rate=48000" % SINK,
                        "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket,
                        *(["-L", "module-null-source source_name=microphone"] if microphone else [])],
                       env=env, stderr=self._log)
        wait_until(lambda: self._answers(), 20, lambda: "pulseaudio to serve %s (log: %s)"
                   % (self.socket, open(self._log.name).read()))

    def _pactl(self, *args, check=True):
        result = subprocess.run(["pactl", *args], env=self.session.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("pactl %s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result

    def _answers(self):
        return os.path.exists(self.socket) and self._pactl("info", check=False).returncode == 0

    def _list(self, kind):
        """The properties of each entry of pactl's list of kind. (Its JSON output drops every text
        that is not ASCII, so its plain output is read.)"""
        entries = []
        for line in self._pactl("list", kind).stdout.splitlines():
            if line and not line[0].isspace():
                entries.append({})
            match = re.fullmatch(r'\t\t([\w.-]+) = "(.*)"', line)
            if match and entries:
                entries[-1][match.group(1)] = match.group(2).replace('\\"', '"')
        return entries

    def sink_inputs(self):
        """The properties of each stream playing into the server."""
        return self._list("sink-inputs")

    def clients(self):
        """The properties of each client connected to the server."""
        return self._list("clients")

    def record(self):
        """Starts recording the sink's monitor."""
        return Recording(self.session)

    def close(self):
        self._log.close()


class Recording:
    """The sink's monitor as it is recorded, with the wall-clock time each part arrived."""

    def __init__(self, session):
        self._samples = array.array("h")
        self._arrivals = []  # (time.time() of arrival, number of samples recorded by then)
        self._lock = threading.Lock()
        self._process = session.groups.spawn(
            ["parec", "--device=%s.monitor" % SINK, "--raw", "--format=s16le", "--channels=1", "--rate=%d" % RATE,
             "--latency-msec=20"], stdout=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            data = self._process.stdout.read1(4096)
            if not data:
                return
            pending += data
            whole = len(pending) // 2 * 2
            with self._lock:
                self._samples.frombytes(pending[:whole])
                self._arrivals.append((time.time(), len(self._samples)))
            pending = pending[whole:]

    def windows(self, since=None, until=None):
        """(wall-clock time by which it had arrived, samples) of each 50 ms of the recording that
        arrived between since and until. A window arrives a little after it sounded."""
        size = int(RATE * WINDOW)
        with self._lock:
            samples = self._samples[:]
            arrivals = self._arrivals[:]
        found = []
        arrival = 0
        for start in range(0, len(samples) - size + 1, size):
            while arrivals[arrival][1] < start + size:
                arrival += 1
            at = arrivals[arrival][0]
            if (since is None or at >= since) and (until is None or at <= until):
                found.append((at, samples[start:start + size]))
        return found

    def first_tone(self, frequency, since):
        """When the first window in which frequency carries a good part of the sound arrived
        after since, or None."""
        return next((at for at, window in self.windows(since) if share(window, frequency) > 0.2), None)

    def silent_seconds(self, since, until):
        """The seconds of the recording between since and until (by arrival) in which not one
        window was louder than silence. (A loaded machine starves a player now and then for a
        window or two; a sound that was stopped is silent for whole seconds.)"""
        windows = self.windows(since, until)
        per_second = int(1 / WINDOW)
        return [windows[i][0] for i in range(0, len(windows) - per_second + 1, per_second)
                if all(level(window) <= SILENCE for _, window in windows[i:i + per_second])]

    def tone_strength(self, frequency):
        """The largest part (0..1) of a window's sound that frequency carries, over the windows
        louder than silence."""
        return max((share(window, frequency) for _, window in self.windows() if level(window) > SILENCE),
                   default=0.0)


def level(samples):
    """The RMS level of samples, full scale 1.0."""
    return math.sqrt(sum(v * v for v in samples) / len(samples)) / 32768


def share(samples, frequency):
    """The part of the samples' energy (0..1) at one frequency, by Goertzel's algorithm."""
    energy = sum(v * v for v in samples)
    if energy == 0:
        return 0.0
    coefficient = 2 * math.cos(2 * math.pi * frequency / RATE)
    previous = before = 0.0
    for v in samples:
        previous, before = v + coefficient * previous - before, previous
    power = previous * previous + before * before - coefficient * previous * before
    return 2 * power / (len(samples) * energy)
