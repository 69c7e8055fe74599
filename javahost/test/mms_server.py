#!/usr/bin/env python3
"""An MMS centre on 127.0.0.1 for the booted phone's MMS test.

Usage: mms_server.py FOLDER LOG. Prints the port on the first line of its
output.

Every request goes to LOG as it arrives, in order: the request line's
method and path ("GET /m1"), then for a POST "TYPE " and its Content-Type
and "BODY " and the body in lower-case hex.

A GET is answered with the file of its path (query removed) as
application/vnd.wap.mms-message; a path that names no file, 404.

A POST is answered 200 with an empty body, at once unless FOLDER/hold
exists when it arrives: then "HELD /path" is logged and the answer waits
until FOLDER/answer or FOLDER/release exists (at most 300 s). With
FOLDER/answer, its bytes are the body (application/vnd.wap.mms-message)
and the file is removed, so each answer serves one POST. A held POST whose
client goes away meanwhile is logged "GONE /path" and never answered.

The folder stays: the test owns it (a second boot of the phone uses the
same server). The server ends on SIGTERM.
"""
import http.server
import os
import select
import signal
import socket
import sys
import threading
import time
import urllib.parse

folder, log_path = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()
answer_lock = threading.Lock()
MMS_TYPE = "application/vnd.wap.mms-message"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def log_lines(self, lines):
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            for line in lines:
                log.write(line + "\n")

    def answer(self, code, content_type, body):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        self.log_lines([f"GET {self.path}"])
        path = urllib.parse.urlsplit(self.path).path
        name = os.path.normpath(urllib.parse.unquote(path)).lstrip("/")
        file = os.path.join(folder, name)
        if not name or name.startswith("..") or not os.path.isfile(file):
            self.answer(404, "text/plain", b"no such message\n")
            return
        with open(file, "rb") as f:
            body = f.read()
        self.answer(200, MMS_TYPE, body)

    def client_gone(self):
        """Whether the client closed its end (nothing more will come)."""
        try:
            readable, _, _ = select.select([self.connection], [], [], 0)
            if not readable:
                return False
            return self.connection.recv(1, socket.MSG_PEEK) == b""
        except OSError:
            return True

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.log_lines([f"POST {self.path}", "TYPE " + (self.headers.get("Content-Type") or ""),
                        "BODY " + body.hex()])
        if not os.path.exists(os.path.join(folder, "hold")):
            self.answer(200, MMS_TYPE, b"")
            return
        self.log_lines([f"HELD {self.path}"])
        answer_file = os.path.join(folder, "answer")
        release = os.path.join(folder, "release")
        end = time.monotonic() + 300
        while time.monotonic() < end:
            if os.path.exists(answer_file) or os.path.exists(release):
                break
            if self.client_gone():
                self.log_lines([f"GONE {self.path}"])
                self.close_connection = True
                return
            time.sleep(0.02)
        reply = b""
        with answer_lock:
            if os.path.exists(answer_file):
                with open(answer_file, "rb") as f:
                    reply = f.read()
                os.remove(answer_file)
        try:
            self.answer(200, MMS_TYPE, reply)
        except OSError:
            self.log_lines([f"GONE {self.path}"])


def end(signum, frame):
    os._exit(0)


signal.signal(signal.SIGTERM, end)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
