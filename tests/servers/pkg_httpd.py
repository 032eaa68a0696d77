#!/usr/bin/env python3
"""HTTP server for the download tests, on 127.0.0.1. Every request line and
its Range header go to LOG. Paths:

  /files/NAME          NAME from ROOT, with Range support (206)
  /stall/N/NAME        the first request sends the full length header and N
                       bytes, then stalls for STALL seconds; later requests as
                       /files/NAME
  /nolen/NAME          NAME without a Content-Length (connection close)
  /redir/K/NAME        K redirects (302), then /files/NAME
  /to/URL-ENCODED      one redirect (302) to the given location
  /status/CODE         a short error page with that status

usage: pkg_httpd.py ROOT LOG PORT [STALL [CERT]]
(CERT: a PEM file with key and certificate; the server then speaks HTTPS)
"""
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

ROOT = os.path.realpath(sys.argv[1])
LOG = sys.argv[2]
PORT = int(sys.argv[3])
STALL = float(sys.argv[4]) if len(sys.argv) > 4 else 60.0
CERT = sys.argv[5] if len(sys.argv) > 5 else None
STALLED = set()
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def note(self):
        with LOCK, open(LOG, "a") as out:
            out.write("%s range=%s\n" % (self.requestline, self.headers.get("Range", "-")))

    def file_bytes(self, name):
        path = os.path.realpath(os.path.join(ROOT, name))
        if not path.startswith(ROOT + "/") or not os.path.isfile(path):
            return None
        with open(path, "rb") as src:
            return src.read()

    def send_body(self, code, body, headers=(), length=True):
        self.send_response(code)
        for key, value in headers:
            self.send_header(key, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def serve_file(self, name):
        data = self.file_bytes(name)
        if data is None:
            self.send_body(404, b"not found")
            return
        rng = self.headers.get("Range")
        if rng and rng.startswith("bytes="):
            start = int(rng[6:].split("-")[0])
            self.send_body(206, data[start:],
                           [("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))])
        else:
            self.send_body(200, data)

    def do_GET(self):
        self.note()
        parts = self.path.split("/", 3)
        kind = parts[1] if len(parts) > 1 else ""
        if kind == "files":
            self.serve_file(self.path[len("/files/"):])
        elif kind == "stall":
            count, name = int(parts[2]), parts[3]
            with LOCK:
                first = self.path not in STALLED
                STALLED.add(self.path)
            if not first:
                self.serve_file(name)
                return
            data = self.file_bytes(name)
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:count])
            self.wfile.flush()
            time.sleep(STALL)
            self.close_connection = True
        elif kind == "nolen":
            self.send_body(200, self.file_bytes(self.path[len("/nolen/"):]), length=False)
        elif kind == "redir":
            count, name = int(parts[2]), parts[3]
            target = "/redir/%d/%s" % (count - 1, name) if count > 1 else "/files/" + name
            self.send_body(302, b"", [("Location", target)])
        elif kind == "to":
            self.send_body(302, b"", [("Location", urllib.parse.unquote(self.path[len("/to/"):]))])
        elif kind == "status":
            self.send_body(int(parts[2]), b"<html>error page</html>")
        else:
            self.send_body(404, b"not found")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", PORT), Handler)
    if CERT:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(CERT)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()
