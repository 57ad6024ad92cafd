"""The pages the proxy serves the program in place of the game site's: the entry page, with marks
at known places and a few things to click, and a second page behind its link.

The game view is placed at client (-8, -32), so the page's (8, 32) is the client area's (0, 0)."""

PAGE_BACKGROUND = (40, 90, 200)
HIDDEN_CORNER = (250, 0, 250)  # page (0..7, 0..31): outside the client area
ORIGIN_MARK = (0, 200, 120)  # page (8..17, 32..41): client (0..9, 0..9)
RIGHT_EDGE_MARK = (230, 200, 0)  # page columns 1016..1023 at rows 100..139: client x 1008..1015
SECOND_PAGE_BACKGROUND = (200, 60, 30)
PAGE_INPUT_CLIENT_POINT = (150, 170)
PAGE_LINK_CLIENT_POINT = (150, 290)
PAGE_POPUP_CLIENT_POINT = (450, 290)
PAGE_ALERT_CLIENT_POINT = (750, 290)
POPUP_URL = "http://popup.zentora.test/window.html"
BEACON_PREFIX = "http://beacon.e2e.test/"
# The game site's log-in cookie, set by the entry page.
ENTRY_COOKIE = "player=e2e-7f3a"

# Tells the test through the proxy what the page sees; each beacon URL is new, so never cached.
BEACON_SCRIPT = """function beacon(what) {
  new Image().src = "%s" + encodeURIComponent(what) + "?" + Date.now() + Math.random();
}""" % BEACON_PREFIX


def css(rgb):
    return "rgb(%d,%d,%d)" % rgb


def box_around(client_point):
    """CSS placing a 200 x 40 page element centred on a point of the client area."""
    x, y = client_point
    return "left:%dpx; top:%dpx; width:200px; height:40px" % (x + 8 - 100, y + 32 - 20)


def entry_page(serial):
    """The game entry page; serial counts the entry pages served, so that each load tells which it is."""
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>entry</title>
<style>
html, body {{ margin: 0; padding: 0; background: {css(PAGE_BACKGROUND)}; }}
div, input, a {{ position: absolute; display: block; box-sizing: border-box; border: 0; }}
</style></head>
<body style="height: 17000px">
<div style="left:0; top:0; width:8px; height:32px; background:{css(HIDDEN_CORNER)}"></div>
<div style="left:8px; top:32px; width:10px; height:10px; background:{css(ORIGIN_MARK)}"></div>
<div style="left:1016px; top:100px; width:8px; height:40px; background:{css(RIGHT_EDGE_MARK)}"></div>
<input style="{box_around(PAGE_INPUT_CLIENT_POINT)}; background:#fff">
<a href="/second.html" style="{box_around(PAGE_LINK_CLIENT_POINT)}; background:#ccc">second page</a>
<div style="{box_around(PAGE_POPUP_CLIENT_POINT)}; background:#999"
  onclick="window.open('{POPUP_URL}')">new window</div>
<div style="{box_around(PAGE_ALERT_CLIENT_POINT)}; background:#bbb"
  onclick="alert('alert'); beacon('after-alert')">alert</div>
<script>
{BEACON_SCRIPT}
beacon("entry/{serial}");
beacon("viewport/" + innerWidth + "x" + innerHeight);
beacon("visibility-at-start/" + document.visibilityState);
// What the page keeps in its storage from one load to the next.
try {{
  var visits = Number(localStorage.getItem("visits"));
  localStorage.setItem("visits", visits + 1);
  beacon("visits/" + visits);
}} catch (e) {{
  beacon("visits/unavailable");
}}
document.addEventListener("keydown", function (e) {{ beacon("key/" + e.key); }});
</script>
</body></html>"""


def second_page():
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>second</title></head>
<body style="margin:0; background:{css(SECOND_PAGE_BACKGROUND)}; height: 2000px">
<a href="/missing.html" style="position:absolute; display:block; {box_around(PAGE_LINK_CLIENT_POINT)};
  background:#ccc">a page the server does not have</a>
</body></html>"""
