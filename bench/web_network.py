#!/usr/bin/env python3
"""The browser build on a phone's connection: what a new player waits for, in headless Chromium.

  bench/web_network.py [--web build/web] [--desktop build/release] [--rounds 3] [--label NAME]

Chromium's network is emulated at 10 Mbit/s down, 40 ms latency, its cache disabled, on a fresh
profile each round (nothing cached, no service worker yet), the page served by scripts/web_serve.py
(gzip on). Each round measures, from the moment the page is asked for:
  - the start screen: the frame that draws it (the launch opens it in its third frame);
  - the dress screen open and answering a tap: Start is tapped (again every 0.3 s while the page
    holds taps back) until the dress screen is up with no loading screen over it, then its second
    tab is tapped (again while held back) until the game has switched to it;
  - the bytes on the wire before that answered tap;
  - the worn items whose pictures were still on their way as the dress screen came up (a new
    player's starter look);
  - every file the page fetched: its size on the wire and when it arrived.
The baseline in the same run is a bare page (a canvas cleared through WebGL) on the same emulated
network: the least a page that draws anything costs here. Prints medians beside the goals (start
screen <= 3 s, dress screen answering <= 8 s, <= 10 MB before that tap). The figures are a report:
the exit status is non-zero only when a run fails.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(here, "tests", "web"))
import browser_test  # noqa: E402
import cdp  # noqa: E402
sys.path.insert(0, os.path.join(here, "bench"))
from web_start import BARE, free_port  # noqa: E402

WIDTH, HEIGHT = 540, 960
# 10 Mbit/s down (bytes per second), 40 ms latency.
NETWORK = {"offline": False, "latency": 40, "downloadThroughput": 10e6 / 8, "uploadThroughput": 5e6 / 8}
STATE = "(window.Module && Module._wardrobe_screen_state ? JSON.parse(UTF8ToString(Module._wardrobe_screen_state())) : null)"


def wire_files(browser, origin):
    """[(file, bytes on the wire, ms its last byte arrived)] from the DevTools network events, the
    times counted from when the page was asked for."""
    sent, done = {}, {}
    for e in browser.events:
        p = e.get("params", {})
        if e.get("method") == "Network.requestWillBeSent":
            sent.setdefault(p["requestId"], (p["request"]["url"], p["timestamp"]))
        elif e.get("method") == "Network.loadingFinished":
            done[p["requestId"]] = (p["encodedDataLength"], p["timestamp"])
    if not sent:
        return []
    t0 = min(t for _, t in sent.values())
    return [(sent[r][0].replace(origin + "/", ""), size, (t - t0) * 1000) for r, (size, t) in done.items() if r in sent]


def centres(desktop):
    """Where Start and the dress screen's second tab are, from the desktop build at this screen size."""
    with tempfile.TemporaryDirectory() as work:
        out = browser_test.desktop_run(desktop, ["wait-frames 150", "print-centre Start", "tap Start",
                                                 "wait-panel DressPanel", "wait-frames 120", "print-centre Tab2"], work)
        found = {m.group(1): (float(m.group(2)), float(m.group(3)))
                 for m in re.finditer(r"^centre (\S+) ([\d.]+) ([\d.]+)$", out, re.M)}
        return found["Start"], found["Tab2"]


def emulate(browser):
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
    browser.call("Network.enable")
    browser.call("Network.setCacheDisabled", {"cacheDisabled": True})
    browser.call("Network.emulateNetworkConditions", NETWORK)


def game_round(url, profile, start, tab):
    origin = url.split("/wardrobe.html")[0]
    browser = cdp.Browser(profile, WIDTH, HEIGHT, lambda _: None)
    try:
        browser.open_page()
        emulate(browser)
        browser.call("Page.navigate", {"url": url})
        browser.wait_for("window.Module && Module.wardrobeFrames >= 3", 120, "the start screen")
        start_ms = browser.evaluate("Module.wardrobeFrameTimes[2]")

        def until(expression, point, what, timeout=120):
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                browser.tap(*point)
                for _ in range(3):
                    if browser.evaluate(expression):
                        return browser.evaluate("performance.now()")
                    browser.pump(0.1)
            raise TimeoutError(what)

        dress_state = f"(s => s && s.panels.includes('DressPanel') && !s.panels.includes('LoadingPanel'))({STATE})"
        until(dress_state, start, "the dress screen")
        dress_ms = browser.evaluate("performance.now()")
        waiting = browser.evaluate(STATE).get("artOnItsWay", "not reported by this build")
        answered_ms = until(f"(s => s && s.dressTab === 2)({STATE})", tab, "the dress screen answering a tap")
        wire = sum(size for _, size, done in wire_files(browser, origin) if done <= answered_ms)
        # What is still on its way arrives in the background: wait for it, for the arrival table.
        end = time.monotonic() + 120
        while time.monotonic() < end and browser.evaluate("!Module.laterReady"):
            browser.pump(1.0)
        browser.pump(2.0)
        files = wire_files(browser, origin)
        return {"start": start_ms, "dress": dress_ms, "answered": answered_ms, "wire": wire, "files": files,
                "waiting": waiting}
    finally:
        browser.close()


def bare_round(url, profile):
    browser = cdp.Browser(profile, WIDTH, HEIGHT, lambda _: None)
    try:
        browser.open_page()
        emulate(browser)
        browser.call("Page.navigate", {"url": url})
        return browser.wait_for("window.paintedMs", 60, "the bare page")
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(here, "build", "web"))
    parser.add_argument("--desktop", default=os.path.join(here, "build", "release"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--label", default="this build")
    args = parser.parse_args()
    start, tab = centres(args.desktop)
    bare_path = os.path.join(args.web, "bench-bare.html")
    with open(bare_path, "w") as f:
        f.write(BARE)
    port = free_port()
    server = subprocess.Popen([sys.executable, os.path.join(here, "scripts", "web_serve.py"), "--root", args.web,
                               "--port", str(port), "--quiet"], stdout=subprocess.PIPE, text=True)
    server.stdout.readline()
    rounds, bare = [], []
    try:
        with tempfile.TemporaryDirectory() as work:
            for r in range(args.rounds):
                rounds.append(game_round(f"http://127.0.0.1:{port}/wardrobe.html?screen={WIDTH}x{HEIGHT}&lang=10",
                                         os.path.join(work, f"game{r}"), start, tab))
                bare.append(bare_round(f"http://127.0.0.1:{port}/bench-bare.html", os.path.join(work, f"bare{r}")))
    finally:
        server.terminate()
        server.wait()
        os.remove(bare_path)

    def med(key):
        return statistics.median(r[key] for r in rounds)

    print(f"{args.label}: 10 Mbit/s down, 40 ms latency, cache disabled, cold profile; median of {len(rounds)}")
    print(f"  bare page painted            {statistics.median(bare) / 1000:6.2f} s")
    print(f"  start screen                 {med('start') / 1000:6.2f} s   (goal <= 3 s)")
    print(f"  dress screen up              {med('dress') / 1000:6.2f} s")
    print(f"  dress screen answers a tap   {med('answered') / 1000:6.2f} s   (goal <= 8 s)")
    print(f"  on the wire before that tap  {med('wire') / 1e6:6.2f} MB  (goal <= 10 MB)")
    middle = sorted(rounds, key=lambda r: r["answered"])[len(rounds) // 2]
    print(f"  worn pictures still on their way as the dress screen came up (the median round): "
          f"{middle['waiting'] or 'none'}")
    print("  files, in the order they arrived (the median round): bytes on the wire, arrival")
    for name, size, done in sorted(middle["files"], key=lambda f: f[2]):
        print(f"    {name[:48]:48} {size:>12,} {done / 1000:7.2f} s")
    print(json.dumps({"label": args.label, "start_ms": med("start"), "answered_ms": med("answered"),
                      "wire_bytes": med("wire")}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
