#!/usr/bin/env python3
"""Serves the browser test's pages on 127.0.0.1 from a folder.

Usage: page_server.py FOLDER LOG. Prints the port on the first line of its
output. Every request line goes to LOG as it arrives ("GET /page.html").
A request for a path under /held/ waits until /release has been asked for
(at most 60 s); one under /hold/KEY/ waits until /release/KEY has been asked
for (at most 60 s), each KEY on its own. A form sent to /sent.cgi, by GET (its query) or by POST
(an application/x-www-form-urlencoded body), is answered with a short page
and logged as one more line, its pairs parsed with urllib.parse in order
as JSON: 'FORM GET [["name", "value"], ...]'. Paths that name no file are
answered 404. A path under /status/NNN/ is answered with that status
(100-599) and a short text body, whatever follows. The handler names the WML decks' and scripts' types itself
(.wml text/vnd.wap.wml, .wmlc application/vnd.wap.wmlc, .wmls
text/vnd.wap.wmlscript, .wmlsc application/vnd.wap.wmlscriptc, .txt
text/plain), not the system's list.
The folder and the log are removed when the server is told to end
(SIGTERM).
"""
import http.server
import json
import os
import shutil
import signal
import sys
import threading
import urllib.parse

folder, log_path = sys.argv[1], sys.argv[2]
released = threading.Event()
keyed_lock = threading.Lock()
keyed = {}


def keyed_event(key):
    with keyed_lock:
        return keyed.setdefault(key, threading.Event())
log_lock = threading.Lock()


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".html": "text/html",
        ".xhtml": "application/xhtml+xml",
        ".wbmp": "image/vnd.wap.wbmp",
        ".gif": "image/gif",
        ".wml": "text/vnd.wap.wml",
        ".wmlc": "application/vnd.wap.wmlc",
        ".wmls": "text/vnd.wap.wmlscript",
        ".wmlsc": "application/vnd.wap.wmlscriptc",
        ".txt": "text/plain",
        ".hsh": "application/vnd.wap.hashed-certificate",
    }

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def log_message(self, fmt, *args):
        pass

    def log_line(self, line):
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def form_sent(self, query):
        # The pairs as the form sent them, blank values kept.
        pairs = urllib.parse.parse_qsl(query, keep_blank_values=True, encoding="utf-8", errors="replace")
        self.log_line(f"FORM {self.command} " + json.dumps([list(p) for p in pairs], ensure_ascii=False))
        body = b"<html><head><title>Sent</title></head><body><p>The form is sent.</p></body></html>\n"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.log_line(f"{self.command} {self.path}")
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("ascii", errors="replace") if length > 0 else ""
        if urllib.parse.urlsplit(self.path).path == "/sent.cgi":
            self.form_sent(body)
            return
        self.send_error(404)

    def do_GET(self):
        self.log_line(f"{self.command} {self.path}")
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/sent.cgi":
            self.form_sent(url.query)
            return
        if self.path == "/release":
            released.set()
            self.send_response(204)
            self.end_headers()
            return
        if self.path.startswith("/release/"):
            keyed_event(self.path[len("/release/"):]).set()
            self.send_response(204)
            self.end_headers()
            return
        if self.path.startswith("/status/"):
            code = self.path[len("/status/"):].partition("/")[0]
            if code.isdigit() and 100 <= int(code) <= 599:
                body = f"status {code}\n".encode("ascii")
                self.send_response(int(code))
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
        if self.path.startswith("/held/"):
            released.wait(60)
            self.path = self.path[len("/held"):]
        elif self.path.startswith("/hold/"):
            key, _, rest = self.path[len("/hold/"):].partition("/")
            keyed_event(key).wait(60)
            self.path = "/" + rest
        super().do_GET()


def end(signum, frame):
    # The test program has ended: its pages and the log go with the server.
    shutil.rmtree(folder, ignore_errors=True)
    try:
        os.remove(log_path)
    except OSError:
        pass
    os._exit(0)


signal.signal(signal.SIGTERM, end)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
