#!/usr/bin/env python3
"""Serves MIDlet suites over the air on 127.0.0.1 from a folder.

Usage: ota_server.py FOLDER LOG. Prints the port on the first line of its
output. The handler names the types itself, not from the system's list:
.jad text/vnd.sun.j2me.app-descriptor, .jar application/java-archive, every
other file application/octet-stream.

Every request goes to LOG as it arrives, one line each, in order: the
request line's method and path ("GET /app.jad"), then each header as
"HEADER Name: value", then for a POST its body as "BODY " and the body as a
JSON string (so "900 Success\r\n" reads BODY "900 Success\\r\\n"), and
last the line "END": a reader that takes the lines up to the last "END"
never sees a request whose headers are still being written.

A POST is answered 200 with an empty text/plain body. A GET is answered
with the file of its path (query removed); a path that names no file 404.

Per-path answers: FOLDER/overrides.json, read on each request (a test
changes it between its cases), maps a path to an object with any of
  "type":   the Content-Type sent instead of the map's,
  "status": the status sent with a short text/plain body instead of the
            file (e.g. 404),
  "hold":   true: the headers and the first half of the file are sent,
            then the answer waits until FOLDER/release exists (at most
            60 s) before the rest; the test removes "release" itself.
Everything under FOLDER is removed when the server is told to end (SIGTERM).
"""
import http.server
import json
import os
import shutil
import signal
import sys
import threading
import time
import urllib.parse

folder, log_path = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()

TYPES = {
    ".jad": "text/vnd.sun.j2me.app-descriptor",
    ".jar": "application/java-archive",
}


def overrides():
    try:
        with open(os.path.join(folder, "overrides.json"), encoding="utf-8") as f:
            table = json.load(f)
        return table if isinstance(table, dict) else {}
    except (OSError, ValueError):
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def log_lines(self, lines):
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write("".join(line + "\n" for line in lines) + "END\n")

    def request_lines(self):
        lines = [f"{self.command} {self.path}"]
        for name, value in self.headers.items():
            lines.append(f"HEADER {name}: {value}")
        return lines

    def answer(self, code, content_type, body):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_GET(self):
        self.log_lines(self.request_lines())
        path = urllib.parse.urlsplit(self.path).path
        rule = overrides().get(path, {})
        if not isinstance(rule, dict):
            rule = {}
        if "status" in rule:
            self.answer(int(rule["status"]), "text/plain", b"not here\n")
            return
        name = os.path.normpath(urllib.parse.unquote(path)).lstrip("/")
        file = os.path.join(folder, name)
        if name.startswith("..") or not os.path.isfile(file):
            self.answer(404, "text/plain", b"no such file\n")
            return
        with open(file, "rb") as f:
            body = f.read()
        content_type = rule.get("type") or TYPES.get(os.path.splitext(name)[1], "application/octet-stream")
        if not rule.get("hold"):
            self.answer(200, content_type, body)
            return
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        half = len(body) // 2
        self.wfile.write(body[:half])
        self.wfile.flush()
        release = os.path.join(folder, "release")
        end = time.monotonic() + 60
        while not os.path.exists(release) and time.monotonic() < end:
            time.sleep(0.02)
        try:
            self.wfile.write(body[half:])
        except OSError:
            pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.log_lines(self.request_lines() + ["BODY " + json.dumps(body.decode("latin-1"))])
        self.answer(200, "text/plain", b"")


def end(signum, frame):
    shutil.rmtree(folder, ignore_errors=True)
    os._exit(0)


signal.signal(signal.SIGTERM, end)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
