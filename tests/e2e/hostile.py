"""Pages of a game site gone bad, which the proxy serves in place of the game entry page, and what
the tests need to drive them."""

import json
import os
import time

from harness import GAME_ENTRY_URL, Session, wait_until
from pages import BEACON_SCRIPT, ORIGIN_MARK, PAGE_BACKGROUND, box_around, css

# Another site the hostile page sends the view to; the game's own site is GAME_SITE.
HOSTILE_SITE = "http://hostile.e2e.test/"
GAME_SITE = GAME_ENTRY_URL.rsplit("/", 1)[0] + "/"
# The colour of a page's boxes, whose middles show no text.
BOX = (204, 204, 204)


def js(value):
    """A JavaScript literal for value, to be put in a script."""
    return json.dumps(value)


def spot(index):
    """The client point of the index-th box of a hostile page: three to a row, left to right."""
    return (150 + 300 * (index % 3), 120 + 80 * (index // 3))


def page(boxes=(), script="", body=""):
    """A page with the entry page's origin mark and its beacon(what); one 200 x 40 box for each
    entry of boxes, the index-th at spot(index): a script it runs when clicked, or a dict of the
    attributes of a link; script, run once the page has loaded; and more of the body."""
    parts = []
    for i, box in enumerate(boxes):
        style = "%s; background:%s" % (box_around(spot(i)), css(BOX))
        if isinstance(box, dict):
            attributes = " ".join('%s="%s"' % (name, _attribute(value)) for name, value in box.items())
            parts.append('<a %s style="%s">%d</a>' % (attributes, style, i))
        else:
            parts.append('<div style="%s" onclick="%s">%d</div>' % (style, _attribute(box), i))
    boxes_html = "\n".join(parts)
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>hostile</title>
<style>
html, body {{ margin: 0; padding: 0; background: {css(PAGE_BACKGROUND)}; }}
div, a, iframe, video {{ position: absolute; display: block; box-sizing: border-box; border: 0; }}
</style></head>
<body style="height: 3000px">
<div style="left:8px; top:32px; width:10px; height:10px; background:{css(ORIGIN_MARK)}"></div>
{boxes_html}
{body}
<script>
{BEACON_SCRIPT}
addEventListener("load", function () {{ {script} }});
</script>
</body></html>"""


def _attribute(text):
    return text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")


def start_with_page(test, html, pages=None, before_start=None):
    """The program on its own desktop, its game site serving html as the entry page and pages
    ({URL: Answer}) besides; either may also be a function of the proxy's own address (the proxy
    serves that origin too). before_start(session) runs just before the program starts. Returns
    the session once the page is drawn and the promotion's one URL has gone to the default
    browser, so that any URL after it is the page's."""
    session = Session().start()
    test.addCleanup(session.close)
    own = session.proxy.url
    session.proxy.serve(GAME_ENTRY_URL, html(own) if callable(html) else html)
    for url, answer in ((pages(own) if callable(pages) else pages) or {}).items():
        session.proxy.serve(url, answer)
    if before_start:
        before_start(session)
    session.start_program()
    session.wait_for_window()
    session.wait_for_page()
    session.browser.wait_for_urls(1)
    return session


def wait_for_beacons(session, prefix, count, timeout=10):
    """Waits until the page has sent count beacons starting with prefix."""
    wait_until(lambda: len([b for b in session.proxy.beacons() if b.startswith(prefix)]) >= count, timeout,
               lambda: "%d beacon(s) %r (the page sent %s)" % (count, prefix, session.proxy.beacons()))


def handed_over(session):
    """The URLs the default browser was given after the promotion's one."""
    return [url for _, url in session.browser.urls()][1:]


def click_until_handed_over(session, point, count, timeout=20):
    """Clicks point until the default browser has been given count URLs after the promotion's.
    A page gets one URL through every two seconds at most, so a click too soon after the last
    one hands nothing over and is repeated."""
    deadline = time.monotonic() + timeout
    while len(handed_over(session)) < count:
        if time.monotonic() > deadline:
            raise AssertionError("a click at %s handed nothing to the default browser (it has %s)"
                                 % (point, handed_over(session)))
        session.window.click(*point)
        try:
            wait_until(lambda: len(handed_over(session)) >= count, 1.0, "")
        except AssertionError:
            pass
    return handed_over(session)


def files_holding(folder, names, payloads):
    """Paths under folder whose name contains one of names or whose content holds one of payloads."""
    found = []
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            if any(wanted in name for wanted in names):
                found.append(path)
                continue
            try:
                with open(path, "rb") as f:
                    content = f.read()
            except OSError:
                continue
            if any(payload in content for payload in payloads):
                found.append(path)
    return found
