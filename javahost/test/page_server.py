#!/usr/bin/env python3
"""Serves the browser test's pages on 127.0.0.1 from a folder.

Usage: page_server.py FOLDER LOG. Prints the port on the first line of its
output. Every request line goes to LOG as it arrives ("GET /page.html").
A request for a path under /held/ waits until /release has been asked for
(at most 60 s). Paths that name no file are answered 404. The folder and
the log are removed when the server is told to end (SIGTERM).
"""
import http.server
import os
import shutil
import signal
import sys
import threading

folder, log_path = sys.argv[1], sys.argv[2]
released = threading.Event()
log_lock = threading.Lock()


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".html": "text/html",
        ".xhtml": "application/xhtml+xml",
        ".wbmp": "image/vnd.wap.wbmp",
        ".gif": "image/gif",
    }

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(f"{self.command} {self.path}\n")
        if self.path == "/release":
            released.set()
            self.send_response(204)
            self.end_headers()
            return
        if self.path.startswith("/held/"):
            released.wait(60)
            self.path = self.path[len("/held"):]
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
