"""The game's sound and pace against a real sound server: sound from the first frame without any
input, timers at full pace while the window is minimised, the formats games use, and the name
the desktop's volume mixer shows."""

import os
import re
import subprocess
import tempfile
import time
import unittest

from harness import DESIGN, GAME_ENTRY_URL, MAKER_SITE_URL, PROGRAM, Answer, Session, wait_until
from pages import BEACON_SCRIPT, css
from sound_server import SoundServer

# The game's own site, so that the page may read the files without cross-origin rules.
MEDIA = "http://tessaryn.zentora.com/lc/media/"

DISPLAY_NAME = "Tessaryn桌面版"
APPLICATION_NAME = "Tessaryn Desktop"
APPLICATION_ID = DESIGN.app_id

PAGE_BACKGROUND = (20, 40, 60)
# The game view sits at client (-8, -32): page (x, y) is client (x - 8, y - 32).
PAGE_OFFSET = (-DESIGN.game_view.left, -DESIGN.game_view.top)

HEAD = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>sound</title>
<style>html, body {{ margin: 0; background: {background}; }}
div, video {{ position: absolute; display: block; }}</style>
<script>
var MEDIA = "{media}";
{beacon}
function tone(context, frequency) {{
  var oscillator = context.createOscillator(), gain = context.createGain();
  oscillator.frequency.value = frequency;
  gain.gain.value = 0.3;
  oscillator.connect(gain);
  gain.connect(context.destination);
  oscillator.start();
}}
</script>
""".format(background=css(PAGE_BACKGROUND), media=MEDIA, beacon=BEACON_SCRIPT)

# One second of a tone in each format: (file, content type, frequency, gst-launch-1.0 pipeline
# from the tone's raw audio to the file). Each tone has a frequency of its own, so that the
# recording of the sink tells which file was heard.
TONE_SOURCE = ("audiotestsrc wave=sine freq={frequency} volume=0.3 samplesperbuffer=4800 num-buffers=10 "
               "! audio/x-raw,rate=48000,channels=1 ! audioconvert")
AUDIO_FORMATS = [
    ("tone.mp3", "audio/mpeg", 440, "lamemp3enc target=bitrate bitrate=64"),
    ("tone.ogg", "audio/ogg", 560, "vorbisenc ! oggmux"),
    ("tone.wav", "audio/wav", 680, "wavenc"),
    ("tone.m4a", "audio/mp4", 800, "avenc_aac ! mp4mux faststart=true"),
    ("tone.webm", "audio/webm", 920, "opusenc ! webmmux"),
]
VIDEO = ("clip.mp4", "video/mp4", 1040)
VIDEO_COLOUR = (48, 192, 80)
VIDEO_SIZE = (160, 120)
VIDEO_PAGE_POINT = (200, 200)


def gst_launch(pipeline):
    """The file a GStreamer pipeline ending in "filesink location={file}" makes."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "file")
        made = subprocess.run(["gst-launch-1.0", "-q", "-e", *pipeline.format(file=path).split()],
                              capture_output=True, text=True, timeout=60)
        if made.returncode != 0:
            raise AssertionError("gst-launch-1.0 %s failed: %s" % (pipeline, made.stderr + made.stdout))
        with open(path, "rb") as f:
            return f.read()


def make_audio(frequency, encoder):
    """One second of a tone, encoded by encoder."""
    return gst_launch("%s ! %s ! filesink location={file}" % (TONE_SOURCE.format(frequency=frequency), encoder))


def make_video(frequency, colour):
    """One second of one colour, H.264, with a tone, AAC, in MP4."""
    width, height = VIDEO_SIZE
    return gst_launch("mp4mux name=mux faststart=true ! filesink location={file} "
                      "videotestsrc pattern=solid-color foreground-color=0xff%02x%02x%02x num-buffers=30 "
                      "! video/x-raw,width=%d,height=%d,framerate=30/1 ! videoconvert ! openh264enc ! h264parse "
                      "! queue ! mux. %s ! avenc_aac ! queue ! mux."
                      % (colour + (width, height, TONE_SOURCE.format(frequency=frequency))))


def start(test, page, media=(), env=None):
    """A desktop with a sound server of its own, its sink recorded from the start, and the program
    showing page as the game's entry page; media is (file, bytes, content type) served beside it."""
    if not os.access(PROGRAM, os.X_OK):
        raise AssertionError("the program is not built: " + PROGRAM)
    session = Session().start()
    test.addCleanup(session.close)
    server = SoundServer(session)
    test.addCleanup(server.close)
    recording = server.record()
    session.proxy.serve(GAME_ENTRY_URL, page)
    for name, body, content_type in media:
        session.proxy.serve(MEDIA + name, Answer(body, content_type=content_type))
    session.start_program(env=env)
    session.wait_for_window()
    return session, server, recording


def reports(session, prefix):
    """The page's reports that start with prefix, each as the list of its '/'-separated fields."""
    return [b[len(prefix):].split("/") for b in session.proxy.beacons() if b.startswith(prefix)]


def wait_for_report(session, prefix, timeout=20, count=1):
    """Waits until the page has made count reports under prefix; returns the last of them."""
    return wait_until(lambda: len(reports(session, prefix)) >= count and reports(session, prefix), timeout,
                      lambda: "the page to report %r (it reported %s)" % (prefix, session.proxy.beacons()))[-1]


def client_point(page_x, page_y):
    return page_x - PAGE_OFFSET[0], page_y - PAGE_OFFSET[1]


class SoundFromTheFirstFrame(unittest.TestCase):

    ELEMENT_TONE = 680
    PAGE = HEAD + """</head><body>
<audio src="{media}tone.wav" autoplay loop></audio>
<script>
var context = new AudioContext();
tone(context, 440);
context.onstatechange = function () {{ beacon("state/" + context.state); }};
document.querySelector("audio").onplaying = function () {{ beacon("element/playing"); }};
addEventListener("load", function () {{
  beacon("load/" + Date.now() + "/" + navigator.userActivation.hasBeenActive);
}});
</script></body></html>""".format(media=MEDIA)

    def test_web_audio_and_an_element_with_sound_reach_the_sink_within_2_s_of_load_without_input(self):
        wav = make_audio(self.ELEMENT_TONE, "wavenc")
        session, _, recording = start(self, self.PAGE, [("tone.wav", wav, "audio/wav")])
        loaded_at, activated = wait_for_report(session, "load/")
        loaded_at = int(loaded_at) / 1000
        self.assertEqual(wait_for_report(session, "state/"), ["running"])
        wait_for_report(session, "element/")
        for source, frequency in (("Web Audio", 440), ("<audio autoplay>", self.ELEMENT_TONE)):
            with self.subTest(source):
                heard = wait_until(lambda: recording.first_tone(frequency, loaded_at - 1), 10,
                                   "the %d Hz tone of %s at the sink" % (frequency, source))
                print("%s: sound at the sink %.2f s after load" % (source, heard - loaded_at))
                self.assertLess(heard - loaded_at, 2.0)
        # Sound needs no gesture; none was made up for it.
        self.assertEqual(activated, "false")


class FullPaceWhileMinimised(unittest.TestCase):

    SPINNER = (100, 100, 200, 100)  # page left, top, width, height
    PAGE = HEAD + """</head><body>
<div id="spinner" style="left:{0}px; top:{1}px; width:{2}px; height:{3}px"></div>
<script>
var context = new AudioContext();
tone(context, 440);
var ticks = 0, frames = 0, spinner = document.getElementById("spinner");
setInterval(function () {{
  ticks++;
  beacon("tick/" + ticks + "/" + Math.round(performance.now()) + "/" + frames);
}}, 100);
(function frame() {{
  frames++;
  spinner.style.background = "hsl(" + (frames * 7 % 360) + ", 80%, 50%)";
  requestAnimationFrame(frame);
}})();
document.addEventListener("visibilitychange", function () {{
  beacon("visibility/" + document.visibilityState + "/" + Math.round(performance.now()) + "/" + frames);
}});
</script></body></html>""".format(*SPINNER)
    SPAN = 10.0  # seconds

    def spinner_colour(self, session):
        left, top, width, height = self.SPINNER
        return session.window.screenshot().pixel(*client_point(left + width // 2, top + height // 2))

    def ticks_after(self, session, start_ms):
        """(page time, frames) of each tick of the interval from page time start_ms on."""
        return [(int(t), int(f)) for _, t, f in reports(session, "tick/") if int(t) >= start_ms]

    def test_a_minimised_page_keeps_its_timers_and_sound_and_animates_again_when_restored(self):
        session, _, recording = start(self, self.PAGE)
        wait_for_report(session, "tick/", count=20)
        self.assertEqual(session.window.wm_state(), "Normal")
        self.assertFalse(reports(session, "visibility/"))

        session.x.run("xdotool", "windowminimize", "--sync", session.window.id)
        wait_until(lambda: session.window.wm_state() == "Iconic", 10, "the window to be iconic")
        # The engine is told the truth: the page is hidden.
        state, hidden_at, frames_then = wait_for_report(session, "visibility/")
        self.assertEqual(state, "hidden")
        hidden_at, frames_then = int(hidden_at), int(frames_then)
        heard_from = time.time()
        span_ms = int(self.SPAN * 1000)
        wait_until(lambda: any(t >= hidden_at + span_ms for t, _ in self.ticks_after(session, hidden_at)),
                   self.SPAN + 20, "the page's interval to tick %.0f s after it was hidden" % self.SPAN)
        heard_until = time.time()
        ticks = [(t, f) for t, f in self.ticks_after(session, hidden_at) if t < hidden_at + span_ms]
        frames_hidden = ticks[-1][1] - frames_then
        print("minimised: %.1f ticks a second over %.0f s, %d animation frames"
              % (len(ticks) / self.SPAN, self.SPAN, frames_hidden))
        self.assertGreaterEqual(len(ticks), 9 * self.SPAN, "ticks at page times %s" % [t for t, _ in ticks])
        self.assertEqual(session.window.wm_state(), "Iconic")
        # The sound went on all the while.
        self.assertEqual(recording.silent_seconds(heard_from, heard_until), [], "silent seconds while minimised")

        session.window.activate()
        wait_until(lambda: session.window.wm_state() == "Normal", 10, "the window to be restored")
        shown_at, frames_then = wait_for_report(session, "visibility/visible/")
        wait_until(lambda: any(f >= int(frames_then) + 10 for _, f in self.ticks_after(session, int(shown_at))), 10,
                   "animation frames again after the window was restored")
        session.wait_for_pixel(client_point(20, 300), PAGE_BACKGROUND)
        first = self.spinner_colour(session)
        wait_until(lambda: self.spinner_colour(session) != first, 10, "the page's animation to show on the screen")


class Formats(unittest.TestCase):

    PAGE = HEAD + """</head><body>
<video id="video" width="{width}" height="{height}" style="left:{left}px; top:{top}px"></video>
<script>
var files = {files};
var context = new AudioContext();
// The tone's frequency, from its upward zero crossings over the middle of the sound.
function frequencyOf(buffer) {{
  var data = buffer.getChannelData(0), from = Math.floor(data.length * 0.2), to = Math.floor(data.length * 0.8);
  var crossings = 0;
  for (var i = from + 1; i < to; i++) if (data[i - 1] < 0 && data[i] >= 0) crossings++;
  return Math.round(crossings * buffer.sampleRate / (to - from));
}}
function play(element, file) {{
  return new Promise(function (done) {{
    element.onended = function () {{ done("ended/" + element.duration.toFixed(1)); }};
    element.onerror = function () {{ done("error/" + element.error.code); }};
    element.src = MEDIA + file;
    element.play().catch(function (e) {{ done("refused/" + e.name); }});
  }});
}}
async function run() {{
  for (var file of files) {{
    try {{
      var buffer = await context.decodeAudioData(await (await fetch(MEDIA + file)).arrayBuffer());
      beacon("decoded/" + file + "/" + buffer.duration.toFixed(1) + "/" + frequencyOf(buffer));
    }} catch (e) {{
      beacon("decoded/" + file + "/failed/" + e.name);
    }}
  }}
  for (var file of files) beacon("audio/" + file + "/" + await play(new Audio(), file));
  var video = document.getElementById("video");
  video.onplaying = function () {{ beacon("video-size/" + video.videoWidth + "x" + video.videoHeight); }};
  beacon("video/{video}/" + await play(video, "{video}"));
}}
addEventListener("load", run);
</script></body></html>""".format(width=VIDEO_SIZE[0], height=VIDEO_SIZE[1], left=VIDEO_PAGE_POINT[0],
                                  top=VIDEO_PAGE_POINT[1], files=[name for name, *_ in AUDIO_FORMATS],
                                  video=VIDEO[0])

    def test_each_format_decodes_and_plays(self):
        media = [(name, make_audio(frequency, encoder), content_type)
                 for name, content_type, frequency, encoder in AUDIO_FORMATS]
        media.append((VIDEO[0], make_video(VIDEO[2], VIDEO_COLOUR), VIDEO[1]))
        session, _, recording = start(self, self.PAGE, media)
        wait_for_report(session, "video/", timeout=60)

        for name, _, frequency, _ in AUDIO_FORMATS:
            with self.subTest(name, through="decodeAudioData"):
                decoded = next((fields[1:] for fields in reports(session, "decoded/") if fields[0] == name), None)
                self.assertIsNotNone(decoded, "no report of %s" % name)
                self.assertNotEqual(decoded[0], "failed", decoded)
                self.assertAlmostEqual(float(decoded[0]), 1.0, delta=0.15)
                self.assertAlmostEqual(int(decoded[1]), frequency, delta=10)
            with self.subTest(name, through="<audio>"):
                self.assertIn([name, "ended", "1.0"], reports(session, "audio/"))
                self.assertGreater(recording.tone_strength(frequency), 0.5, "the %d Hz tone was not heard" % frequency)

        with self.subTest(VIDEO[0], through="<video>"):
            self.assertEqual(reports(session, "video/"), [[VIDEO[0], "ended", "1.0"]])
            self.assertEqual(reports(session, "video-size/"), [["%dx%d" % VIDEO_SIZE]])
            self.assertGreater(recording.tone_strength(VIDEO[2]), 0.5, "the video's sound was not heard")
            # Its last picture stays: the decoded colour, give or take the codec's rounding.
            x, y = client_point(VIDEO_PAGE_POINT[0] + VIDEO_SIZE[0] // 2, VIDEO_PAGE_POINT[1] + VIDEO_SIZE[1] // 2)
            shown = session.window.screenshot().pixel(x, y)
            self.assertTrue(all(abs(a - b) <= 12 for a, b in zip(shown, VIDEO_COLOUR)), shown)


class MixerName(unittest.TestCase):

    PAGE = HEAD + """</head><body>
<audio src="{media}tone.ogg" autoplay loop></audio>
</body></html>""".format(media=MEDIA)

    def start_playing(self, env=None):
        ogg = make_audio(440, "vorbisenc ! oggmux")
        session, server, _ = start(self, self.PAGE, [("tone.ogg", ogg, "audio/ogg")], env)
        streams = wait_until(server.sink_inputs, 20, "the page's sound stream")
        return session, server, streams

    def test_the_mixer_lists_the_games_sound_under_the_programs_name_and_icon(self):
        session, server, streams = self.start_playing()
        client = next((c for c in server.clients() if c.get("application.process.binary") == "WebKitWebProcess"), {})
        for what, properties in [("stream", streams[0]), ("client", client)]:
            with self.subTest(what):
                self.assertEqual(properties.get("application.name"), DISPLAY_NAME)
                self.assertEqual(properties.get("application.icon_name"), APPLICATION_ID)
                self.assertEqual(properties.get("application.id"), APPLICATION_ID)
        with self.subTest("media controls"):
            # The engine's media controls take GLib's application name; it arrives whole.
            self.assertEqual(self.media_player_identity(session), APPLICATION_NAME)
        with self.subTest("default browser"):
            # The name of the game's sound stays with the game.
            session.browser.wait_for_urls(1)
            self.assertNotIn("PULSE_PROP_OVERRIDE", session.browser.environment())

    def test_what_the_user_overrides_stays_overridden(self):
        users = "application.language=zh_CN application.icon_name=users-icon"
        session, server, streams = self.start_playing(env={"PULSE_PROP_OVERRIDE": users})
        self.assertEqual(streams[0].get("application.name"), DISPLAY_NAME)
        self.assertEqual(streams[0].get("application.language"), "zh_CN")
        self.assertEqual(streams[0].get("application.icon_name"), "users-icon")
        self.assertEqual([url for _, url in session.browser.wait_for_urls(1)], [MAKER_SITE_URL])
        self.assertEqual(session.browser.environment().get("PULSE_PROP_OVERRIDE"), users)

    def media_player_identity(self, session):
        """The Identity of the media player the engine puts on the program's session bus."""
        env = session.env(DBUS_SESSION_BUS_ADDRESS=session.program.bus_address())

        def call(*argv):
            return subprocess.run(["dbus-send", "--session", "--print-reply", *argv], env=env, capture_output=True,
                                  text=True, timeout=30).stdout

        def player():
            names = re.findall(r'string "([^"]+)"', call("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus.ListNames"))
            return next((n for n in names if n.startswith("org.mpris.MediaPlayer2.")), None)
        name = wait_until(player, 20, "the engine's media player on the session bus")
        reply = call("--dest=" + name, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                     "string:org.mpris.MediaPlayer2", "string:Identity")
        match = re.search(r'string "(.*)"', reply)
        return match and match.group(1)


if __name__ == "__main__":
    unittest.main()
