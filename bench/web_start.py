#!/usr/bin/env python3
"""Start-up of the browser build against a bare page, in one run of headless Chromium.

  bench/web_start.py [--web build/web] [--rounds 5]

From the local server (scripts/web_serve.py, gzip on), each round opens a fresh profile (nothing
cached) and measures, from the moment the page is asked for:
  - the game: the frame that draws the start screen (the launch opens it in its third frame),
    and the bytes on the wire before it;
  - the baseline, a bare page: a canvas that clears itself through WebGL in one animation frame,
    the least a page that draws anything costs on this machine and browser.
Rounds alternate, so a busy machine weighs on both alike. Prints the medians side by side, the
goals (start screen within 3 s, at most 15 MB gzipped before it) and the sizes of the files. The
figures are a report: the exit status is non-zero only when a run fails.
"""
import argparse
import gzip
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(here, "tests", "web"))
import cdp  # noqa: E402

BARE = """<!doctype html><html><body style="margin:0"><canvas id="c" width="540" height="960"></canvas>
<script>
requestAnimationFrame(function () {
  var gl = document.getElementById("c").getContext("webgl");
  gl.clearColor(1, 0.8, 0.9, 1); gl.clear(gl.COLOR_BUFFER_BIT);
  window.paintedMs = performance.now();
});
</script></body></html>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def one(url, expression, profile):
    browser = cdp.Browser(profile, 540, 960, lambda _: None)
    try:
        browser.open_page()
        browser.call("Page.navigate", {"url": url})
        ms = browser.wait_for(expression, 120, url)
        wire = browser.evaluate(
            "performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))"
            f".filter(e => e.responseEnd <= {ms}).reduce((n, e) => n + e.transferSize, 0)")
        return ms, wire
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(here, "build", "web"))
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    with open(os.path.join(args.web, "bench-bare.html"), "w") as f:
        f.write(BARE)
    port = free_port()
    server = subprocess.Popen([sys.executable, os.path.join(here, "scripts", "web_serve.py"), "--root", args.web,
                               "--port", str(port), "--quiet"], stdout=subprocess.PIPE, text=True)
    server.stdout.readline()
    game_ms, bare_ms, wires = [], [], []
    try:
        with tempfile.TemporaryDirectory() as work:
            for r in range(args.rounds + 1):  # the first round of each warms the machine up
                ms, wire = one(f"http://127.0.0.1:{port}/wardrobe.html?screen=540x960&lang=10",
                               "window.Module && Module.wardrobeFrames >= 3 && Module.wardrobeFrameTimes[2]",
                               os.path.join(work, f"game{r}"))
                bms, _ = one(f"http://127.0.0.1:{port}/bench-bare.html", "window.paintedMs", os.path.join(work, f"bare{r}"))
                if r:
                    game_ms.append(ms)
                    bare_ms.append(bms)
                    wires.append(wire)
    finally:
        server.terminate()
        server.wait()
        os.remove(os.path.join(args.web, "bench-bare.html"))
    g, b = statistics.median(game_ms), statistics.median(bare_ms)
    print(f"to the start screen: game {g:.0f} ms, bare page {b:.0f} ms, ratio {g / b:.1f} (goal: game <= 3000 ms)")
    print(f"on the wire before it: {statistics.median(wires) / 1e6:.2f} MB gzipped (goal <= 15 MB)")
    print("files (bytes, gzipped):")
    with open(os.path.join(args.web, "packages.json")) as f:
        packages = [p["file"] for p in json.load(f)["packages"]]
    for name in ["wardrobe.html", "wardrobe.js", "wardrobe.wasm", "packages.json"] + packages:
        with open(os.path.join(args.web, name), "rb") as f:
            data = f.read()
        print(f"  {name:44} {len(data):>11,} {len(gzip.compress(data, 6)):>11,}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
