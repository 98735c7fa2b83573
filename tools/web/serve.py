#!/usr/bin/env python3
"""Serves the web build's page folder on http://127.0.0.1:PORT/ for a browser on this machine.

The program, its loader and its package (.wasm, .js, .data) go gzip-compressed to a browser that
accepts it; each file is compressed once and kept in memory until it changes.

usage: serve.py FOLDER [PORT]   (PORT 0 picks a free one; the address is printed once listening)
"""
import email.utils
import functools
import gzip
import http.server
import io
import os
import sys
import threading

COMPRESSED = {".wasm", ".js", ".data"}


class GzipCache:
    """The compressed bytes of each file, made again when the file changes."""

    def __init__(self):
        self._lock = threading.Lock()
        self._files = {}  # path -> ((mtime_ns, size), compressed bytes)

    def warm(self, folder):
        """Compresses the folder's files now, so that the first visit does not wait for it."""
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.splitext(name)[1] in COMPRESSED and os.path.isfile(path):
                self.get(path, os.stat(path))

    def get(self, path, stat):
        stamp = (stat.st_mtime_ns, stat.st_size)
        with self._lock:
            kept = self._files.get(path)
            if kept and kept[0] == stamp:
                return kept[1]
            with open(path, "rb") as f:
                # Level 6: within a few per cent of 9 on the wasm, in a third of the time.
                data = gzip.compress(f.read(), compresslevel=6, mtime=0)
            self._files[path] = (stamp, data)
            return data


def accepts_gzip(header):
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        if name.strip().lower() not in ("gzip", "*"):
            continue
        q = params.strip()
        if q.startswith("q="):
            try:
                if float(q[2:]) == 0:
                    continue
            except ValueError:
                continue
        return True
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8",
    }

    def __init__(self, *args, cache, **kwargs):
        self.cache = cache
        super().__init__(*args, **kwargs)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.splitext(path)[1] not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()
        stat = os.stat(path)
        if self.not_modified_since(stat):
            self.send_response(http.HTTPStatus.NOT_MODIFIED)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        if not accepts_gzip(self.headers.get("Accept-Encoding")):
            return super().send_head()
        body = self.cache.get(path, stat)
        self.send_response(http.HTTPStatus.OK)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.end_headers()
        return io.BytesIO(body)

    def not_modified_since(self, stat):
        since = self.headers.get("If-Modified-Since")
        if not since or self.headers.get("If-None-Match"):
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return when is not None and when.timestamp() >= int(stat.st_mtime)

    def end_headers(self):
        # A rebuilt game is what the next reload gets.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    cache = GzipCache()
    cache.warm(folder)
    handler = functools.partial(Handler, directory=folder, cache=cache)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving the game on http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
