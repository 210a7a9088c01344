"""A small client of Chromium's DevTools protocol over its WebSocket, with nothing but the
standard library: enough to evaluate script in a page and to send it touch events.

The browser is started with --remote-debugging-port=0 and writes the port it chose into its
profile folder (DevToolsActivePort); only loopback is ever contacted.
"""
import base64
import json
import os
import socket
import struct
import time
import urllib.request


class DevToolsError(RuntimeError):
    pass


def wait_for_port(profile, timeout=60):
    """The DevTools port that the browser on `profile` listens on, once it has written it."""
    path = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(path) as f:
                port = f.readline().strip()
            if port:
                return int(port)
        except (OSError, ValueError):
            pass
        time.sleep(0.2)
    raise DevToolsError(f"the browser wrote no DevTools port into {path} within {timeout} s")


def page_socket_path(port, timeout=30):
    """The WebSocket path of the browser's first page."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as r:
                for target in json.load(r):
                    if target.get("type") == "page" and target.get("webSocketDebuggerUrl"):
                        return "/" + target["webSocketDebuggerUrl"].split("/", 3)[3]
        except OSError:
            pass
        time.sleep(0.2)
    raise DevToolsError("the browser lists no page")


class Page:
    """One page's DevTools session: call(method, **params) sends a command and returns its result."""

    def __init__(self, port, path, timeout=30):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise DevToolsError("the browser closed the DevTools connection during the handshake")
            head += chunk
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status:
            raise DevToolsError(f"the browser refused the DevTools connection: {status.decode(errors='replace')}")
        self.buffer = head.split(b"\r\n\r\n", 1)[1]
        self.next_id = 0

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise DevToolsError("the browser closed the DevTools connection")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def _send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            header = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 1 << 16:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _receive(self):
        """The next whole text message (continuation frames joined; pings skipped)."""
        parts = []
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise DevToolsError("the browser closed the DevTools connection")
            if opcode in (1, 0):
                parts.append(payload)
                if b0 & 0x80:
                    return b"".join(parts).decode()

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self._send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            message = json.loads(self._receive())
            if message.get("id") != wanted:
                continue  # an event
            if "error" in message:
                raise DevToolsError(f"{method}: {message['error']}")
            return message.get("result", {})

    def evaluate(self, expression):
        """The value of a script expression in the page (JSON-able), or None."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise DevToolsError(f"the page threw on {expression!r}: {result['exceptionDetails'].get('text')}")
        return result.get("result", {}).get("value")

    def fingers(self, points):
        """Puts the fingers on the screen where `points` says ({id: (x, y)}, CSS pixels): a new id
        touches down, a missing one lifts, the others move. {} lifts every finger."""
        previous = getattr(self, "_fingers", {})
        lifted = {i: p for i, p in previous.items() if i not in points}
        if lifted:
            self.call("Input.dispatchTouchEvent", type="touchEnd",
                      touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in lifted.items()])
        if points:
            kind = "touchStart" if set(points) - set(previous) else "touchMove"
            self.call("Input.dispatchTouchEvent", type=kind,
                      touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in points.items()])
        self._fingers = dict(points)
