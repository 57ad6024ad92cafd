"""A local HTTP proxy that answers every request itself, from a table of answers by URL, and
records each request with the time it came and its Cookie header. Pages report back through
beacons: requests for addresses under beacon_prefix, answered with 204."""

import http.server
import re
import socket
import threading
import time
import urllib.parse


class Answer:
    """An answer of the proxy: body (text or bytes), status, type and extra (name, value) headers."""

    def __init__(self, body, status=200, content_type="text/html; charset=utf-8", headers=()):
        self.body = body.encode() if isinstance(body, str) else body
        self.status, self.content_type, self.headers = status, content_type, tuple(headers)


NOT_HERE = Answer("<html><body>not here</body></html>", status=404)


class RecordingProxy:
    """Listens on a free port of 127.0.0.1; url is its own address, which it serves too, for pages
    of that origin (one the engine counts as secure)."""

    def __init__(self, beacon_prefix):
        self.beacon_prefix = beacon_prefix
        self.requests = []  # (time.monotonic(), URL)
        self.redirects = {}  # URL -> where the proxy sends a request for it instead
        self._cookies = []
        self._answers = {}
        self._served = {}
        self._held = {}  # URL -> the event that releases the answer to its next request
        self._holding = {}  # the same, once that request waits for it
        self._silenced = {}  # URL -> how many of its next requests get no answer
        self._closing = threading.Event()
        self._connections = set()
        self._lock = threading.Lock()
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def setup(self):
                super().setup()
                with proxy._lock:
                    proxy._connections.add(self.connection)

            def finish(self):
                with proxy._lock:
                    proxy._connections.discard(self.connection)
                super().finish()

            def log_message(self, *args):
                pass

            def do_GET(self):
                proxy._serve(self)

            def do_CONNECT(self):
                proxy._record(self.path, None)
                self.send_error(502)

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass  # web engines drop connections as they like

        self._server_class, self._handler_class = Server, Handler
        self._listen(0)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]

    def _listen(self, port):
        self.server = self._server_class(("127.0.0.1", port), self._handler_class)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    # --- what it answers --------------------------------------------------------------------

    def serve(self, url, answer):
        """Answers url from now on with answer: an Answer, a text, or a function of the number of
        times url has been answered before (counting this one) that returns either; a function
        may wait, for a long poll."""
        with self._lock:
            self._answers[url] = answer

    def hold(self, url):
        """Keeps the answer to the next request for url back until release(url)."""
        with self._lock:
            self._held[url] = threading.Event()

    def release(self, url):
        with self._lock:
            held = self._held.pop(url, None) or self._holding.pop(url, None)
        if held:
            held.set()

    def silence(self, url, count):
        """Takes the next count requests for url and never answers them, as a server that accepts
        connections and then says nothing."""
        with self._lock:
            self._silenced[url] = count

    def refuse(self):
        """Stops listening and drops the open connections: connections to the proxy are refused,
        as when the network is down."""
        self.server.shutdown()
        self.server.server_close()
        with self._lock:
            for connection in self._connections:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def serve_again(self):
        """Listens again on the same port."""
        self._listen(self.server.server_address[1])

    def close(self):
        self._closing.set()
        with self._lock:
            held = list(self._held.values()) + list(self._holding.values())
        for event in held:
            event.set()
        if self.server.socket.fileno() != -1:
            self.refuse()

    # --- what it was asked ------------------------------------------------------------------

    def urls(self):
        with self._lock:
            return [url for _, url in self.requests]

    def pages(self):
        """The URLs asked for, beacons left out."""
        return [url for url in self.urls() if not url.startswith(self.beacon_prefix)]

    def count(self, url):
        return self.urls().count(url)

    def served(self, url):
        """How many answers to url have been made."""
        with self._lock:
            return self._served.get(url, 0)

    def cookies_sent(self, url):
        """The Cookie header of each request for url, None where there was none."""
        with self._lock:
            return [cookie for asked, cookie in self._cookies if asked == url]

    def first_request(self, url):
        """The time.monotonic() of the first request for url, or None."""
        with self._lock:
            return next((t for t, asked in self.requests if asked == url), None)

    def beacons(self):
        """What the pages reported, in order."""
        return [what for _, what in self.timed_beacons()]

    def timed_beacons(self):
        """(time.monotonic(), what) of each report of the pages."""
        with self._lock:
            return [(t, urllib.parse.unquote(url[len(self.beacon_prefix):].split("?")[0]))
                    for t, url in self.requests if url.startswith(self.beacon_prefix)]

    # --- serving ----------------------------------------------------------------------------

    def _record(self, url, cookie):
        with self._lock:
            self.requests.append((time.monotonic(), url))
            self._cookies.append((url, cookie))

    def _answer(self, url):
        with self._lock:
            answer = self._answers.get(url)
            held = self._held.pop(url, None)
            if held:
                self._holding[url] = held
            silent = self._silenced.get(url, 0) > 0
            if silent:
                self._silenced[url] -= 1
        if silent:
            self._closing.wait()
            return None
        if held:
            held.wait(30)
        if url.startswith(self.beacon_prefix) and answer is None:
            return Answer(b"", status=204)
        if answer is None:
            return NOT_HERE
        with self._lock:
            self._served[url] = self._served.get(url, 0) + 1
            serial = self._served[url]
        if callable(answer):
            answer = answer(serial)
        return answer if isinstance(answer, Answer) else Answer(answer)

    def _serve(self, handler):
        # Asked directly rather than as a proxy, for a page of the proxy's own origin.
        url = self.url + handler.path if handler.path.startswith("/") else handler.path
        self._record(url, handler.headers.get("Cookie"))
        answer = self._answer(url)
        if answer is None:  # silenced: the connection is dropped unanswered at the end
            handler.close_connection = True
            return
        status, body, headers = answer.status, answer.body, list(answer.headers)
        if url in self.redirects:
            status, body, headers = 302, b"", [("Location", self.redirects[url])]
        # Media players ask for parts of a file.
        asked = re.fullmatch(r"bytes=(\d+)-(\d*)", handler.headers.get("Range") or "")
        if status == 200 and asked and int(asked.group(1)) < len(body):
            first = int(asked.group(1))
            last = min(int(asked.group(2) or len(body) - 1), len(body) - 1)
            status = 206
            headers.append(("Content-Range", "bytes %d-%d/%d" % (first, last, len(body))))
            body = body[first:last + 1]
        handler.send_response(status)
        handler.send_header("Content-Type", answer.content_type)
        if status in (200, 206):
            handler.send_header("Accept-Ranges", "bytes")
        # Every navigation must reach the proxy to be seen.
        handler.send_header("Cache-Control", "no-store")
        for name, value in headers:
            handler.send_header(name, value)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
