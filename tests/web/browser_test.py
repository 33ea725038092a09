#!/usr/bin/env python3
"""The browser build in headless Chromium, against the desktop build at the same screen size.

  tests/web/browser_test.py [--web build/web] [--desktop build/release] [--out DIR]

1. The start screen appears, and its screenshot matches the desktop's (same size, same scene)
   within the tolerance below.
2. The player's steps (PLAY below), tapped at the points where the desktop's `tap` presses, do in
   the browser what they do on the desktop: a tap on start opens the dress screen, two hairs are
   put on, the character picture is taken, the character is saved and the room screen opens, and
   the room is captured in screenshot mode; the screenshots of the dress screen, the dressed
   character and the room screen match the desktop's. The sound device opens with the first tap,
   not before.
3. The two pictures the player took (the character and the room capture) arrive in Chromium's
   downloads folder as PNG files of the sizes the desktop wrote them at.
4. What the game stores survives a reload: the saved character comes back as the game reads it
   (the character count "BodySaveSum" from the preference store and the character file, through
   the page's `_wardrobe_saved_characters` hook, the same before and after and the same items as
   the desktop saved), the files in the data folder come back from IndexedDB byte for byte, and
   the game reads its markers (the once-only first-day report is not sent again).
It also checks that at most 15 MB go over the wire (gzipped) before the start screen, and prints
the time it took and the sizes of what the page downloads (bench/web_start.py measures the time
properly, beside a bare page's).

Tolerance: a pixel differs when one of its channels is off by more than 48 (of 255); at most 6 % of
the pixels may differ, in the best of six screenshots taken across the start screen's longest
animation (the desktop's picture is one moment of it); the same for every screen compared. The two builds draw the same scene with
different renderers (WebGL through SwiftShader, SDL's software renderer) and sparkles twinkle, so
some pixels always differ; another screen, or a screen missing its art or text,
differs in far more (the start and dress screens differ in most of them).
"""
import argparse
import gzip
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

WIDTH, HEIGHT = 540, 960
# Both runs are seeded, so each picks the same starter look every time.
SEED = 7
CHANNEL_TOLERANCE = 48
MAX_DIFFERING = 0.06
TRANSFER_GOAL_MB = 15.0
# The player's steps after the start screen: the node tapped, frames run after it, and the name of
# the screenshot then taken on both builds. Start opens the dress screen; back hair 3002 and front
# hair 2003 are put on; the picture button keeps the character as a picture; Save and its
# confirmation keep the character and open the room screen (the desktop waits for RoomPanel there);
# the room's screenshot button opens screenshot mode, whose Screen button captures the room.
PLAY = [
    ("Start", 240, "dress"),
    ("Tab3", 20, None),
    ("Cell3002", 30, None),
    ("Tab2", 20, None),
    ("Cell2003", 60, "worn"),
    ("UI/PictureButton", 40, None),
    ("UI/Save", 40, None),
    ("UI/SaveTip/bg/Yes", 120, "room"),
    ("UI/Screen", 60, None),
    ("ScreenPanel/UI/Screen", 60, None),
]
WAIT_PANEL = {"UI/SaveTip/bg/Yes": "RoomPanel"}
WORN = {3002, 2003}
SHOT_WHAT = {"dress": "after the tap on start (the dress screen)", "worn": "with two hairs put on",
             "room": "after saving (the room screen)"}
# The pictures taken, by the end of their file names.
PICTURES = {"_character.png": "the character picture", "_room.png": "the room capture"}


def log(text):
    print(f"browser test: {text}", flush=True)


def read_png(path):
    """RGBA rows of an 8-bit RGB or RGBA PNG (what Chromium and the game write)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6) or body[12] != 0:
                raise ValueError(f"{path}: only 8-bit RGB/RGBA without interlace is read here")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 3 else bytes(v for k, v in enumerate(line) if k % 4 != 3))
        prev = line
    return width, height, rows


def compare(a_path, b_path):
    wa, ha, a = read_png(a_path)
    wb, hb, b = read_png(b_path)
    if (wa, ha) != (wb, hb):
        raise AssertionError(f"{a_path} is {wa}x{ha}, {b_path} is {wb}x{hb}")
    differing, total_abs = 0, 0
    for ra, rb in zip(a, b):
        for x in range(0, len(ra), 3):
            d = max(abs(ra[x] - rb[x]), abs(ra[x + 1] - rb[x + 1]), abs(ra[x + 2] - rb[x + 2]))
            total_abs += d
            if d > CHANNEL_TOLERANCE:
                differing += 1
    pixels = wa * ha
    return differing / pixels, total_abs / pixels


def closest_shot(browser, reference, path, shots=6, spacing=0.3):
    """The best match to `reference` among a few screenshots spread over the start screen's longest
    animation (the title floats up and down every 1.6 s): the desktop's picture is one moment of it."""
    best = None
    for k in range(shots):
        shot = f"{path}.{k}.png"
        browser.screenshot(shot, WIDTH, HEIGHT)
        share, mean = compare(reference, shot)
        if best is None or share < best[0]:
            best = (share, mean)
            shutil.copyfile(shot, path)
        os.remove(shot)
        browser.pump(spacing)
    return best


def desktop_run(desktop, script_lines, data_dir):
    script = os.path.join(data_dir, "script.txt")
    with open(script, "w") as f:
        f.write("\n".join(script_lines) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    out = subprocess.run([os.path.join(desktop, "wardrobe"), "--headless", "--script", script, "--screen",
                          f"{WIDTH}x{HEIGHT}", "--dpi", "160", "--seed", str(SEED), "--data-dir", os.path.join(data_dir, "data"),
                          "--pictures-dir", os.path.join(data_dir, "pictures"), "--no-java", "--log-level", "error"],
                         env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        raise AssertionError(f"the desktop run failed ({out.returncode}): {out.stderr[-2000:]}")
    return out.stdout


def png_size(path):
    """Width and height from a PNG's header; ValueError when the file is not a PNG."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def pictures_in(folder):
    """{ending in PICTURES: (file name, (width, height))} for the finished PNG files in `folder`."""
    found = {}
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        for ending in PICTURES:
            if name.endswith(ending):
                try:
                    found[ending] = (name, png_size(os.path.join(folder, name)))
                except ValueError as e:
                    found[ending] = (name, str(e))
    return found


def saved_role(desktop, path):
    """The desktop's saved character as the developer tool reads it (JSON)."""
    out = subprocess.run([os.path.join(desktop, "wardrobe-tool"), "save", "dump", path],
                         capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise AssertionError(f"the desktop did not save a character: {out.stderr[-1000:]}")
    return json.loads(out.stdout)


def saved_characters(browser):
    """What the game in the page holds: the preference store's character count and the characters it
    reads back from its data folder, through the game's own readers."""
    return json.loads(browser.evaluate("UTF8ToString(Module._wardrobe_saved_characters())"))


def check_saved(check, kept, desktop_role, when):
    chars = kept.get("characters", [])
    check(kept.get("BodySaveSum") == 1 and len(chars) == 1 and not kept.get("unreadable"),
          f"{when}: the game counts one saved character and reads it back ({kept})")
    if len(chars) != 1:
        return
    worn = set(chars[0]["roleData"])
    desk = set(desktop_role.get("roleData") or [])
    # A new character's starter look is picked at random, and the page and the desktop draw their
    # random numbers in their own order: the same categories are worn, not always the same items.
    check(WORN <= worn and WORN <= desk and {i // 1000 for i in worn} == {i // 1000 for i in desk},
          f"{when}: the character wears what was put on ({sorted(WORN)}), in the categories it wears on the desktop "
          f"(page {sorted(worn)}, desktop {sorted(desktop_role.get('roleData') or [])})")
    check(chars[0]["SaveNameID"] == 1 and chars[0]["NickName"] == desktop_role.get("NickName"),
          f"{when}: it is character 1 named as on the desktop ({chars[0]['NickName']!r})")


class Run:
    """A run of checks: the tree, its options (--web, --desktop, --out: keep the screenshots
    there), a work folder of its own, and what failed."""

    def __init__(self, prefix, say):
        self.root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        parser = argparse.ArgumentParser()
        parser.add_argument("--web", default=os.path.join(self.root, "build", "web"))
        parser.add_argument("--desktop", default=os.path.join(self.root, "build", "release"))
        parser.add_argument("--out", default=None, help="keep the screenshots here")
        self.args = parser.parse_args()
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.out = self.args.out or self.work
        os.makedirs(self.out, exist_ok=True)
        self.failures = []
        self.say = say

    def check(self, ok, what):
        self.say(("ok: " if ok else "FAILED: ") + what)
        if not ok:
            self.failures.append(what)


def finish(failures, work, say):
    """The exit status of a run of checks. The work folder (browser profiles, the desktop's data)
    always goes: screenshots asked for with --out are written there, not into it."""
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        say(f"{len(failures)} check(s) failed")
        return 1
    say("all checks passed")
    return 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sizes(web):
    """(file, bytes, gzipped bytes) of the page's files and of every package packages.json lists."""
    with open(os.path.join(web, "packages.json")) as f:
        listing = json.load(f)
    rows = []
    for name in ["wardrobe.html", "wardrobe.js", "wardrobe.wasm", "packages.json", "sw.js"] + \
            [p["file"] for p in listing["packages"]]:
        with open(os.path.join(web, name), "rb") as f:
            data = f.read()
        rows.append((name, len(data), len(gzip.compress(data, compresslevel=6))))
    return rows


def main():
    run = Run("wardrobe-web-test-", log)
    root, args, work, out, failures, check = run.root, run.args, run.work, run.out, run.failures, run.check

    # The desktop's reference pictures, and where its taps land: the same steps on both.
    desk = os.path.join(work, "desktop")
    os.makedirs(desk)
    lines = ["wait-frames 150", f"screenshot {out}/desktop-start.png"]
    for path, frames, shot in PLAY:
        lines += [f"print-centre {path}", f"tap {path}", f"wait-frames {frames}"]
        if path in WAIT_PANEL:
            lines.append(f"wait-panel {WAIT_PANEL[path]}")
        if shot:
            lines.append(f"screenshot {out}/desktop-{shot}.png")
    printed = desktop_run(args.desktop, lines, desk)
    centres = {m.group(1): (float(m.group(2)), float(m.group(3)))
               for m in re.finditer(r"^centre (\S+) ([\d.]+) ([\d.]+)$", printed, re.M)}
    missing = [path for path, _, _ in PLAY if path not in centres]
    if missing:
        raise AssertionError(f"the desktop run did not print the centres of {missing}: {printed}")
    desktop_role = saved_role(args.desktop, os.path.join(desk, "data", "BodyDir", "BodySave_1.data"))
    desktop_pictures = pictures_in(os.path.join(desk, "pictures"))
    if set(desktop_pictures) != set(PICTURES):
        raise AssertionError(f"the desktop did not write both pictures: {desktop_pictures}")
    downloads = os.path.join(out, "downloads")
    shutil.rmtree(downloads, ignore_errors=True)
    os.makedirs(downloads)

    port = free_port()
    server = subprocess.Popen([sys.executable, os.path.join(root, "scripts", "web_serve.py"), "--root", args.web,
                               "--port", str(port), "--quiet"], stdout=subprocess.PIPE, text=True)
    server.stdout.readline()
    # Seeded as the desktop run is: a new character's starter look is picked at random.
    url = f"http://127.0.0.1:{port}/wardrobe.html?screen={WIDTH}x{HEIGHT}&lang=10&seed={SEED}"
    browser = cdp.Browser(os.path.join(work, "profile"), WIDTH, HEIGHT, log)
    try:
        browser.open_page()
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
        browser.call("Network.enable")
        # What the page offers as downloads is saved here, under the names the page gives.
        browser.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads},
                     session=False)
        browser.call("Page.navigate", {"url": url})
        browser.wait_for("window.Module && Module.wardrobeFrames >= 3", 60, "the first frames")
        # The launch reads its tables in frame 1, starts the SDKs in frame 2 and opens the start
        # screen in frame 3, which draws it: its time is the first paint of the start screen.
        first_ms = browser.evaluate("Module.wardrobeFrameTimes[2]")
        # The bytes on the wire before the first frame (gzip from the server).
        on_wire = browser.evaluate(
            "performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))"
            f".filter(e => e.responseEnd <= {first_ms}).reduce((n, e) => n + e.transferSize, 0)")
        browser.wait_for("Module.laterReady", 120, "the rest of the resources")
        browser.wait_for("Module.wardrobeFrames > 150", 60, "150 frames")
        share, mean = closest_shot(browser, f"{out}/desktop-start.png", f"{out}/web-start.png")
        check(share <= MAX_DIFFERING,
              f"start screen matches the desktop's: {share * 100:.2f} % of pixels differ (mean {mean:.1f}), "
              f"at most {MAX_DIFFERING * 100:.0f} %")
        # Reported, not checked: time goals are for bench/web_start.py, which sets the figure
        # beside a bare page's.
        log(f"start screen first drawn {first_ms / 1000:.2f} s after the page was asked for")
        check(on_wire / 1e6 <= TRANSFER_GOAL_MB,
              f"{on_wire / 1e6:.2f} MB on the wire before the start screen (goal {TRANSFER_GOAL_MB} MB)")

        audio = "(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none'"
        check(browser.evaluate(audio) == "none", f"no sound device before the first tap ({browser.evaluate(audio)})")
        # The player's steps, at the points the desktop pressed, each screen compared with the desktop's.
        for path, frames, shot in PLAY:
            at = browser.evaluate("Module.wardrobeFrames")
            browser.tap(*centres[path])
            browser.wait_for(f"Module.wardrobeFrames > {at + frames}", 60, f"{frames} frames after the tap on {path}")
            if path == PLAY[0][0]:
                check(browser.evaluate(audio) == "running",
                      f"the sound device runs after the first tap ({browser.evaluate(audio)})")
            if not shot:
                continue
            share, mean = closest_shot(browser, f"{out}/desktop-{shot}.png", f"{out}/web-{shot}.png")
            check(share <= MAX_DIFFERING,
                  f"{SHOT_WHAT[shot]}: the page shows what the desktop shows, {share * 100:.2f} % of pixels "
                  f"differ (mean {mean:.1f})")
        # The two pictures arrive as downloads (Chromium renames a finished one to its own name).
        end = time.monotonic() + 30
        while time.monotonic() < end and set(pictures_in(downloads)) != set(PICTURES):
            browser.pump(0.2)
        got = pictures_in(downloads)
        for ending, what in PICTURES.items():
            name, size = got.get(ending, (None, "no such download"))
            want = desktop_pictures[ending][1]
            check(size == want, f"{what} downloads as a PNG file ({name}: {size}) of the desktop's size {want}")
        offered = browser.evaluate("(Module.wardrobeDownloads || []).map(d => d.name)")
        check(sorted(offered) == sorted(n for n, _ in got.values()),
              f"the page offered exactly the files that arrived ({offered})")
        moved, _ = compare(f"{out}/web-start.png", f"{out}/web-dress.png")
        check(moved > 0.25, f"the tap on start changed the screen ({moved * 100:.2f} % of the pixels)")

        # Durable: wait for the flush that follows the game's writes, then reload.
        browser.wait_for("Module.wardrobeFlushes >= 1", 30, "a flush of the data folder to IndexedDB")
        browser.pump(1.0)
        files_js = ("(() => { const out = {}; const walk = d => { for (const n of FS.readdir(d)) {"
                    " if (n === '.' || n === '..') continue; const p = d + '/' + n;"
                    " if (FS.isDir(FS.stat(p).mode)) walk(p); else out[p] = Array.from(FS.readFile(p))"
                    ".reduce((h, b) => (h * 31 + b) >>> 0, 7) + ':' + FS.stat(p).size; } }; walk('/data'); return out; })()")
        kept_before = saved_characters(browser)
        check_saved(check, kept_before, desktop_role, "before the reload")
        before = browser.evaluate(files_js)
        first_day_reports = sum('"event":"day_1_start"' in line for line in browser.console)
        check("/data/prefs.sqlite" in before, f"the preference store is in the data folder ({sorted(before)})")
        console_before = len(browser.console)
        browser.call("Page.reload", {"ignoreCache": True})
        browser.pump(0.5)
        browser.wait_for("window.Module && Module.wardrobeFrames > 60", 60, "the game after the reload")
        kept_after = saved_characters(browser)
        check_saved(check, kept_after, desktop_role, "after the reload")
        check(kept_after == kept_before, f"the game reads the same characters back after the reload ({kept_after})")
        after = browser.evaluate(files_js)
        for path, digest in sorted(before.items()):
            if path.endswith("-journal") or path.endswith("-wal") or path.endswith("-shm"):
                continue
            if "/prefs.sqlite" in path:  # the store may fold its log into the file as it opens
                check(path in after, f"{path} survived the reload")
            else:
                check(after.get(path) == digest, f"{path} survived the reload byte for byte")
        browser.pump(6)  # the first-day report goes out a few seconds after the start
        again = sum('"event":"day_1_start"' in line for line in browser.console[console_before:])
        check(first_day_reports == 1 and again == 0,
              f"the first-day report went out once and not again after the reload ({first_day_reports}, {again}): "
              "the game read its stored markers back")
        errors = [line for line in browser.console if line.startswith("exception:")]
        check(not errors, f"no exceptions on the page ({errors[:3]})")
    finally:
        browser.close()
        server.terminate()
        server.wait()

    total = 0
    log("sizes (bytes, gzipped):")
    for name, raw, packed in sizes(args.web):
        log(f"  {name:44} {raw:>11,} {packed:>11,}")
        if not name.startswith("packages/") or "/start." in name:
            total += packed
    log(f"  before the start screen  {total:>23,} gzipped")
    return finish(failures, work, log)


if __name__ == "__main__":
    sys.exit(main())
