#!/usr/bin/env python3
"""An HTTPS server on 127.0.0.1 for the update client's tests.

Serves the files of a folder and the answers the tests need:
  /status/N        status N
  /to-http/P       a redirect to http://127.0.0.1:PORT/P
  /redirects/N     N redirects in a row, then a small body
  /sized/N         N bytes with their length
  /unsized/N       N bytes without a length (the connection's end ends them)
  /announced/N     a length of N, then nothing until released
  /held/N          a length of N, the first 1024 bytes, the rest once released
Body bytes count up: byte i is i % 256.

Prints the port it listens on as its first line, records each request's path
and user agent as a line "path<TAB>agent" in the log file before answering,
takes the line "release" on its standard input to let held bodies go on,
and ends when its standard input closes.
"""

import argparse
import http.server
import os
import ssl
import sys
import threading

PATTERN = bytes(range(256)) * 256  # 64 KiB, a whole number of counts
HELD_PART = 1024
HOLD_SECONDS = 120

released = threading.Event()
log_lock = threading.Lock()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that refuse the certificate or stop a transfer go away
        # mid-answer; that is what the tests ask of them.
        pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "halvkit-test"
    sys_version = ""

    def setup(self):
        self.request = self.server.context.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, *args):
        pass

    def record(self):
        agent = self.headers.get("User-Agent", "")
        with log_lock:
            with open(self.server.log, "a", encoding="utf-8") as log:
                log.write(f"{self.path}\t{agent}\n")

    def head(self, status, length=None, location=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        if location is not None:
            self.send_header("Location", location)
        self.end_headers()

    def body(self, start, end):
        at = start
        while at < end:
            offset = at % len(PATTERN)
            part = PATTERN[offset : offset + min(end - at, len(PATTERN) - offset)]
            self.wfile.write(part)
            at += len(part)
        self.wfile.flush()

    def do_GET(self):
        self.record()
        parts = self.path.split("/", 2)
        route = parts[1] if len(parts) > 1 else ""
        rest = parts[2] if len(parts) > 2 else ""
        number = int(rest) if rest.isdigit() else None
        port = self.server.server_address[1]
        if route == "status" and number is not None:
            self.head(number, 2)
            self.wfile.write(b"no")
        elif route == "to-http":
            self.head(302, 0, f"http://127.0.0.1:{port}/{rest}")
        elif route == "redirects" and number is not None:
            if number == 0:
                self.head(200, 7)
                self.wfile.write(b"arrived")
            else:
                self.head(302, 0, f"/redirects/{number - 1}")
        elif route == "sized" and number is not None:
            self.head(200, number)
            self.body(0, number)
        elif route == "unsized" and number is not None:
            self.head(200)
            self.body(0, number)
        elif route == "announced" and number is not None:
            self.head(200, number)
            self.wfile.flush()
            released.wait(HOLD_SECONDS)
            self.body(0, number)
        elif route == "held" and number is not None:
            self.head(200, number)
            self.body(0, min(number, HELD_PART))
            released.wait(HOLD_SECONDS)
            self.body(min(number, HELD_PART), number)
        else:
            self.file(self.path.lstrip("/"))

    def file(self, name):
        root = os.path.realpath(self.server.root)
        path = os.path.realpath(os.path.join(root, name))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            self.head(404, 2)
            self.wfile.write(b"no")
            return
        with open(path, "rb") as f:
            data = f.read()
        self.head(200, len(data))
        self.wfile.write(data)


def watch_input():
    for line in sys.stdin:
        if line.strip() == "release":
            released.set()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = Server(("127.0.0.1", 0), Handler)
    server.context = context
    server.root = args.root
    server.log = args.log
    open(args.log, "w").close()
    threading.Thread(target=watch_input, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
