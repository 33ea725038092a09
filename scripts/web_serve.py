#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 with the headers it needs.

  web_serve.py --root build/web [--port 8080] [--quiet]

- .wasm as application/wasm (the browser compiles it while it downloads only with that type);
- Cross-Origin-Opener-Policy / Cross-Origin-Embedder-Policy, so a build with threads would run too;
- gzip when the browser accepts it, compressed once per file and kept while the file is unchanged;
- no caching, so a rebuilt page is always the one served, but for the packages, which are named by
  their content and kept for a year.
Only files under the root are served; anything else is a 404.
"""
import argparse
import gzip
import http.server
import os
import sys
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".json": "application/json",
    ".pack": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
}
COMPRESSIBLE = {".html", ".js", ".wasm", ".data", ".json", ".pack", ".webmanifest", ".svg"}


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."
    quiet = False
    cache = {}
    lock = threading.Lock()

    def log_message(self, fmt, *args):
        if not self.quiet:
            sys.stderr.write("web_serve: " + (fmt % args) + "\n")

    def resolve(self):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if path == "/":
            path = "/wardrobe.html"
        full = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if not full.startswith(self.root + os.sep) or not os.path.isfile(full):
            return None
        return full

    def body(self, full, compress):
        stat = os.stat(full)
        key = (full, compress)
        with self.lock:
            hit = self.cache.get(key)
            if hit and hit[0] == (stat.st_mtime_ns, stat.st_size):
                return hit[1]
        with open(full, "rb") as f:
            data = f.read()
        if compress:
            data = gzip.compress(data, compresslevel=6)
        with self.lock:
            self.cache[key] = ((stat.st_mtime_ns, stat.st_size), data)
        return data

    def send(self, head_only):
        full = self.resolve()
        if full is None:
            self.send_error(404, "not found")
            return
        ext = os.path.splitext(full)[1]
        compress = ext in COMPRESSIBLE and "gzip" in self.headers.get("Accept-Encoding", "")
        data = self.body(full, compress)
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        if compress:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        # Packages are named by their content: one never changes. The rest is asked again each time.
        immutable = "/packages/" in self.path
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if immutable else "no-cache")
        self.end_headers()
        if not head_only:
            try:
                self.wfile.write(data)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the page went away (a reload, a closed tab) while a package was on its way

    def do_GET(self):
        self.send(False)

    def do_HEAD(self):
        self.send(True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    if not os.path.isfile(os.path.join(root, "wardrobe.html")):
        sys.exit(f"web_serve: {root} holds no wardrobe.html (run scripts/web.sh --build first)")
    Handler.root = root
    Handler.quiet = args.quiet
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print(f"web_serve: http://127.0.0.1:{server.server_address[1]}/wardrobe.html", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
