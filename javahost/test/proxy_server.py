#!/usr/bin/env python3
"""An HTTP proxy, or the site behind it, on 127.0.0.1 for the settings tests.

Usage: proxy_server.py ROLE LOG [PORT], ROLE "proxy" or "origin". Prints the
port on the first line of its output: PORT when given (while another
program holds it, it is asked for again for up to a minute; then the server
ends without printing), else one the system chooses. Every request line goes to LOG as it arrives,
as the client sent it ("GET http://127.0.0.1:8000/page HTTP/1.1" for a
proxy, "GET /page HTTP/1.1" for a site). The proxy forwards nothing: it
answers every GET with a page of its own, which says it came through the
proxy; the origin answers with a page of its own too. Both pages are
text/html. The log is removed when the server is told to end (SIGTERM).
"""
import http.server
import os
import signal
import sys
import threading
import time

role, log_path = sys.argv[1], sys.argv[2]
port = int(sys.argv[3]) if len(sys.argv) > 3 else 0
log_lock = threading.Lock()

PAGES = {
    "proxy": b"<html><head><title>Proxy</title></head>"
             b"<body><p>This page came through the proxy.</p></body></html>\n",
    "origin": b"<html><head><title>Origin</title></head>"
              b"<body><p>This page came from the site itself.</p></body></html>\n",
}
if role not in PAGES:
    sys.exit("the role is proxy or origin")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(self.requestline + "\n")
        body = PAGES[role]
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def end(signum, frame):
    try:
        os.remove(log_path)
    except OSError:
        pass
    os._exit(0)


signal.signal(signal.SIGTERM, end)
deadline = time.monotonic() + 60
while True:
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        break
    except OSError:
        if port == 0 or time.monotonic() > deadline:
            sys.exit("cannot serve on 127.0.0.1:%d" % port)
        time.sleep(0.5)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
