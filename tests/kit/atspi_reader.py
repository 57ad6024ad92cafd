"""Answers questions about one process's push buttons and its web page, read through the
accessibility bus.

Run with the program's D-Bus session address and its pid. Each line on standard input is a
question, answered with one JSON line on standard output:
  ping     -> {"children": <number of the program's windows>}, asked of the program itself
  focus    -> {"focused": "<label of the focused push button>" or null}
  buttons  -> {"buttons": [[label, left, top, width, height], ...]} (toplevel client coordinates)
  page     -> {"text": ["<text of a block of the web page>", ...]} in document order, or
              {"text": null} while there is no page to read: it is being replaced, its objects go away
or {"error": "..."}. One long-lived reader keeps its bus connection across a test's questions.
"""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

ATTEMPTS = 3


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def push_buttons(node):
    """The push buttons of the program's own widgets; the page's tree is not searched."""
    if node.get_role() == Atspi.Role.PUSH_BUTTON:
        return [node]
    if node.get_role() in (Atspi.Role.DOCUMENT_WEB, Atspi.Role.SCROLL_PANE):
        return []
    found = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            found += push_buttons(child)
    return found


def page_texts(node):
    """The texts of the blocks of the web page inside node, in document order."""
    if node.get_role() == Atspi.Role.DOCUMENT_WEB:
        texts = []

        def collect(block):
            if block.get_child_count() == 0 and "Text" in block.get_interfaces():
                texts.append(Atspi.Text.get_text(block, 0, Atspi.Text.get_character_count(block)))
            for i in range(block.get_child_count()):
                child = block.get_child_at_index(i)
                if child is not None:
                    collect(child)
        collect(node)
        return texts
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None and child.get_role() != Atspi.Role.PUSH_BUTTON:
            found = page_texts(child)
            if found is not None:
                return found
    return None


def answer(question, app):
    # States and extents are cached per object; each question wants a fresh read.
    app.clear_cache()
    if question == "ping":
        children = app.get_child_count()
        return {"children": children} if children >= 0 else {"error": "the program did not answer"}
    buttons = push_buttons(app)
    if question == "focus":
        focused = [b.get_name() for b in buttons if b.get_state_set().contains(Atspi.StateType.FOCUSED)]
        if len(focused) > 1:
            return {"error": "several buttons focused: %s" % focused}
        return {"focused": focused[0] if focused else None}
    if question == "buttons":
        rects = []
        for b in buttons:
            e = b.get_extents(Atspi.CoordType.WINDOW)
            rects.append([b.get_name(), e.x, e.y, e.width, e.height])
        return {"buttons": rects}
    if question == "page":
        try:
            return {"text": page_texts(app)}
        except GLib.Error:
            return {"text": None}
    return {"error": "unknown question %r" % question}


def main():
    pid = int(sys.argv[1])
    for line in sys.stdin:
        # The tree changes while a page loads, and an object may go while it is read: such a
        # question is asked again; the last failure is the answer.
        for _ in range(ATTEMPTS):
            try:
                app = application(pid)
                reply = answer(line.strip(), app) if app else {"error": "the program is not on the accessibility bus"}
            except Exception as e:  # an object, the program or the bus going away mid-question
                reply = {"error": repr(e)}
            if "error" not in reply:
                break
            time.sleep(0.1)
        print(json.dumps(reply, ensure_ascii=False), flush=True)


if __name__ == "__main__":
    main()
