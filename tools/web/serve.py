#!/usr/bin/env python3
"""Serves the browser page from a build folder.

    tools/web/serve.py [--dir build-web/web] [--host 127.0.0.1] [--port 8080]

Loopback by default: only this machine can open it. --host 0.0.0.0 lets a phone on the same
network open http://<this machine's address>:PORT/ (see the README). A page opened with
?post=1 sends its run's result to POST /__result; this server keeps the last ones for the
browser check (tools/web/check.py) and prints nothing else.
"""
import argparse
import functools
import http.server
import json
import os
import queue
import threading

MAX_RESULT_BYTES = 64 * 1024 * 1024


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".txt": "text/plain; charset=utf-8",
    }

    def __init__(self, *args, results=None, extra=None, **kwargs):
        self.results = results
        self.extra = extra or {}
        super().__init__(*args, **kwargs)

    def end_headers(self):
        # A rebuilt page is always the one loaded.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def translate_path(self, path):
        # Extra files (a test's script) are served from outside the page folder by exact name.
        name = path.split("?", 1)[0].lstrip("/")
        if name in self.extra:
            return self.extra[name]
        return super().translate_path(path)

    def do_POST(self):
        if self.path != "/__result" or self.results is None:
            self.send_error(404)
            return
        length = int(self.headers.get("Content-Length", "0"))
        if length <= 0 or length > MAX_RESULT_BYTES:
            self.send_error(413)
            return
        body = self.rfile.read(length)
        try:
            self.results.put(json.loads(body))
        except ValueError:
            self.send_error(400)
            return
        self.send_response(204)
        self.end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("MOTO_WEB_SERVE_LOG"):
            super().log_message(fmt, *args)


def start(folder, host="127.0.0.1", port=0, extra=None):
    """Starts serving `folder` in a thread; returns (server, results queue, port)."""
    results = queue.Queue()
    handler = functools.partial(PageHandler, directory=folder, results=results, extra=extra)
    server = http.server.ThreadingHTTPServer((host, port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, results, server.server_address[1]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_dir = os.path.join(here, "..", "..", "build-web", "web")
    ap = argparse.ArgumentParser(description="Serve the browser page")
    ap.add_argument("--dir", default=default_dir)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8080)
    a = ap.parse_args()
    if not os.path.isfile(os.path.join(a.dir, "index.html")):
        raise SystemExit(f"serve: no page in {a.dir} (build it with tools/web/build.sh)")
    server, _, port = start(os.path.abspath(a.dir), a.host, a.port)
    shown = "127.0.0.1" if a.host in ("127.0.0.1", "localhost") else a.host
    print(f"serving the page on http://{shown}:{port}/ (Ctrl+C stops)", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        server.shutdown()


if __name__ == "__main__":
    main()
