#!/usr/bin/env python3
"""The browser game on a phone: touch, a phone-sized page, typing in two scripts, and offline play.

  tests/web/mobile_test.py [--web build/web] [--desktop build/release] [--out DIR]

In headless Chromium emulating a phone (360 x 640 CSS pixels, touch events, no mouse), the game
drawn at 540 x 960 and scaled by the page to fit:
1. Russian player, with the rest of the dress art (dress-rest) held back: touch taps start the
   game and put on a back hair from the third tab, whose picture is still on its way; the screen
   shows it loading (the cell and the character carry a mark, screenshot
   mobile-ru-art-on-its-way.png) and its tabs still switch; once the art is let through the
   picture shows and the marks go (mobile-ru-art-held.png, mobile-ru-art-arrived.png). Then a
   tap on the second tab and a hair put on; a touch drag over the cells scrolls them (the screen moves, nothing is put on, the next tap is
   still answered); Save opens the room (whose art the page may still be fetching); a chat bubble
   is put in the room and dragged by touch, then tapped where it was dropped, which starts typing
   (the page hears of it and fetches the whole Latin and Cyrillic face, no CJK one); "Привет" is
   typed and drawn (screenshot mobile-ru-typed.png).
2. A reload brings the saved character back.
3. The second visit with the server gone: the page, the start screen, the dress screen and the
   saved character all come from the service worker's cache.
4. Japanese player: only the Japanese subset of the CJK font comes before the dress screen, the
   whole face once they start typing; "こんにちは" is drawn (mobile-ja-typed.png). Which font
   packages came and when is printed from the page's log.
The points tapped come from the desktop build at 540 x 960 (its print-centre), scaled to the page.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402
import cdp  # noqa: E402

GAME_W, GAME_H = 540, 960
PHONE_W, PHONE_H = 360, 640
K = PHONE_W / GAME_W
STATE = "JSON.parse(UTF8ToString(Module._wardrobe_screen_state()))"
# The package of the dress art past the first tabs, held back in the Russian player's run.
REST_HELD = "/packages/dress-rest."
# Desktop steps whose centres the phone taps: (path printed, the commands that follow it).
DESKTOP = [
    ("Start", "tap Start\nwait-panel DressPanel\nwait-frames 120"),
    ("Tab3", "tap Tab3\nwait-frames 20"),
    ("Cell3002", "tap Cell3002\nwait-frames 60"),
    ("Tab2", "tap Tab2\nwait-frames 20"),
    ("Cell2003", "tap Cell2003\nwait-frames 60"),
    ("UI/Save", "tap UI/Save\nwait-frames 40"),
    ("UI/SaveTip/bg/Yes", "tap UI/SaveTip/bg/Yes\nwait-frames 120\nwait-panel RoomPanel\nwait-frames 60"),
    ("Tab4", "tap Tab4\nwait-frames 20"),
    ("RoomGridItem_40004", "tap RoomGridItem_40004\nwait-frames 40"),
    ("RoomChatItem_40004", ""),
]


def log(text):
    print(f"mobile test: {text}", flush=True)


def desktop_centres(desktop):
    work = tempfile.mkdtemp(prefix="wardrobe-mobile-desk-")
    lines = ["wait-frames 150"]
    for path, then in DESKTOP:
        lines.append(f"print-centre {path}")
        if then:
            lines += then.split("\n")
    out = bt.desktop_run(desktop, lines, work)
    centres = lambda text: {m.group(1): (float(m.group(2)) * K, float(m.group(3)) * K)
                            for m in re.finditer(r"^centre (\S+) ([\d.]+) ([\d.]+)$", text, re.M)}
    found = centres(out)
    # A returning player's start screen has "My room" under Start, which moves Start up: the same
    # data folder, now holding the character saved above, started again.
    again = centres(bt.desktop_run(desktop, ["wait-frames 150", "print-centre Start"], work))
    shutil.rmtree(work, ignore_errors=True)
    if "Start" in again:
        found["Start again"] = again["Start"]
    missing = [p for p, _ in DESKTOP + [("Start again", "")] if p not in found]
    if missing:
        raise AssertionError(f"the desktop printed no centres for {missing}")
    return found


class Phone:
    def __init__(self, profile, logs):
        self.b = cdp.Browser(profile, PHONE_W, PHONE_H, logs)
        self.b.open_page()
        self.b.call("Emulation.setDeviceMetricsOverride",
                    {"width": PHONE_W, "height": PHONE_H, "deviceScaleFactor": 1, "mobile": True})
        self.b.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def touch(self, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.b.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap(self, point):
        self.touch("touchStart", *point)
        self.b.pump(0.08)
        self.touch("touchEnd")
        self.b.pump(0.08)

    def drag(self, start, end, steps=12, seconds=0.25):
        self.touch("touchStart", *start)
        self.b.pump(0.05)
        for i in range(1, steps + 1):
            t = i / steps
            self.touch("touchMove", start[0] + (end[0] - start[0]) * t, start[1] + (end[1] - start[1]) * t)
            self.b.pump(seconds / steps)
        self.touch("touchEnd")
        self.b.pump(0.1)

    def state(self):
        return self.b.evaluate(STATE)

    def until(self, expression, what, timeout=60, again=None):
        """Waits for `expression`; taps `again` every half second meanwhile (taps held back while
        the page fetches what the screen needs)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.b.evaluate(expression):
                return True
            if again:
                self.tap(again)
            self.b.pump(0.5)
        raise TimeoutError(f"timed out after {timeout} s waiting for {what}")

    def type(self, text):
        for ch in text:
            self.b.call("Input.dispatchKeyEvent", {"type": "char", "text": ch, "unmodifiedText": ch})
            self.b.pump(0.05)

    def shot(self, path):
        self.b.screenshot(path, PHONE_W, PHONE_H)


def has(panel):
    return f"(s => s.panels.includes('{panel}') && !s.panels.includes('LoadingPanel'))({STATE})"


def wait_for_the_art(phone, at, check, out, lang):
    """With the rest of the dress art held back, the back hair just put on waits for its picture:
    the screen shows it loading and answers taps meanwhile; once the art is let through, the
    picture shows and the loading marks go."""
    state = phone.state()
    check(REST_HELD in " ".join(phone.b.held()), f"{lang}: the page asked for the rest of the dress art, which is held back")
    check(3002 in state["worn"] and 3002 in state["artOnItsWay"] and 3002 in state["wornWithoutPicture"],
          f"{lang}: the back hair whose picture is on its way is on, shown as loading, with no picture yet ({state})")
    check(any("picture of item 3002 is on its way" in line for line in phone.b.console),
          f"{lang}: the game's log says the picture is on its way")
    phone.shot(os.path.join(out, f"mobile-{lang}-art-on-its-way.png"))
    phone.until(f"{STATE}.dressTab === 2", "the second tab while the art is held back", timeout=10, again=at["Tab2"])
    phone.until(f"{STATE}.dressTab === 3", "the third tab again while the art is held back", timeout=10,
                again=at["Tab3"])
    phone.b.pump(0.5)
    held = os.path.join(out, f"mobile-{lang}-art-held.png")
    phone.shot(held)
    phone.b.release()
    phone.until(f"(s => s.artOnItsWay.length === 0 && s.worn.includes(3002) && !s.wornWithoutPicture.includes(3002))"
                f"({STATE})", "the back hair's picture once the art is let through", timeout=30)
    phone.b.pump(0.5)
    arrived = os.path.join(out, f"mobile-{lang}-art-arrived.png")
    phone.shot(arrived)
    moved, _ = bt.compare(held, arrived)
    check(moved > 0.01, f"{lang}: the picture shows and the loading marks go ({moved * 100:.1f} % of the screen changed)")
    check(any("no worn picture is on its way any more" in line for line in phone.b.console),
          f"{lang}: the game's log says nothing is on its way any more")


def play_to_typing(phone, at, check, out, lang, text, held=False):
    """Start, dress (a back hair put on, its art held back when `held`; a tap, a drag scroll),
    save, room, a bubble dragged and typed into."""
    phone.until("window.Module && Module.wardrobeFrames > 60", "the start screen")
    phone.until(has("DressPanel"), "the dress screen after touching Start", again=at["Start"])
    phone.b.pump(2.0)
    phone.until(f"{STATE}.dressTab === 3", "the third tab after touching it", again=at["Tab3"])
    phone.b.pump(0.5)
    phone.tap(at["Cell3002"])
    phone.b.pump(1.0)
    if held:
        wait_for_the_art(phone, at, check, out, lang)
    phone.until(f"{STATE}.dressTab === 2", "the second tab after touching it", again=at["Tab2"])
    phone.b.pump(0.5)
    phone.tap(at["Cell2003"])
    phone.b.pump(1.0)
    before = os.path.join(out, f"mobile-{lang}-before-scroll.png")
    after = os.path.join(out, f"mobile-{lang}-after-scroll.png")
    phone.shot(before)
    cell = at["Cell2003"]
    phone.drag(cell, (cell[0], cell[1] - 140), steps=8, seconds=0.12)  # a quick flick up
    phone.b.pump(1.5)
    phone.shot(after)
    moved, _ = bt.compare(before, after)
    check(moved > 0.02, f"{lang}: a touch drag over the cells scrolls them ({moved * 100:.1f} % of the screen moved)")
    check(phone.state()["dressTab"] == 2 and has("DressPanel"), f"{lang}: the drag left the dress screen on its tab")
    phone.tap(at["UI/Save"])
    phone.b.pump(1.0)
    phone.tap(at["UI/SaveTip/bg/Yes"])
    phone.until(has("RoomPanel"), "the room after saving", timeout=90)
    phone.b.pump(2.0)
    phone.tap(at["Tab4"])
    phone.b.pump(0.6)
    phone.tap(at["RoomGridItem_40004"])
    phone.b.pump(1.0)
    bubble = at["RoomChatItem_40004"]
    dropped = (bubble[0] - 60, bubble[1] + 70)
    typing_before = phone.b.evaluate("Module.textInputs || 0")
    phone.drag(bubble, dropped)
    phone.b.pump(0.5)
    phone.tap(dropped)
    phone.b.pump(1.0)
    started = phone.b.evaluate("Module.textInputs || 0") > typing_before
    check(started, f"{lang}: the bubble dragged by touch is where it was dropped: a tap there starts typing")
    for _ in range(8):
        phone.b.call("Input.dispatchKeyEvent", {"type": "rawKeyDown", "windowsVirtualKeyCode": 8, "key": "Backspace",
                                                "code": "Backspace"})
        phone.b.call("Input.dispatchKeyEvent", {"type": "keyUp", "windowsVirtualKeyCode": 8, "key": "Backspace",
                                                "code": "Backspace"})
        phone.b.pump(0.03)
    phone.type(text)
    phone.b.pump(1.0)


def main():
    run = bt.Run("wardrobe-mobile-", log)
    root, args, work, out, failures, check = run.root, run.args, run.work, run.out, run.failures, run.check

    at = desktop_centres(args.desktop)
    port = bt.free_port()

    def serve():
        s = subprocess.Popen([sys.executable, os.path.join(root, "scripts", "web_serve.py"), "--root", args.web,
                              "--port", str(port), "--quiet"], stdout=subprocess.PIPE, text=True)
        s.stdout.readline()
        return s

    base = f"http://127.0.0.1:{port}/wardrobe.html?screen={GAME_W}x{GAME_H}"
    server = serve()
    def quiet(line):  # the page's own notes and its errors; not the game's chatter
        if "wardrobe:" in line or "exception" in line or "console.error" in line:
            log("page: " + line)
    try:
        # 1-3: a Russian player.
        phone = Phone(os.path.join(work, "ru"), quiet)
        try:
            phone.b.hold("*" + REST_HELD + "*")
            phone.b.call("Page.navigate", {"url": base + "&lang=30"})
            play_to_typing(phone, at, check, out, "ru", "Привет", held=True)
            phone.shot(os.path.join(out, "mobile-ru-typed.png"))
            fonts = [line for line in phone.b.console if "package font-" in line or "fonts for" in line]
            for line in fonts:
                log("ru page: " + line)
            got = [n for line in fonts for n in re.findall(r"package (font-[\w-]+)", line)]
            check(got == ["font-base", "font-dejavu"],
                  f"ru: the cut-down fonts before the dress screen, the whole Latin and Cyrillic face once typing "
                  f"began, no CJK font ({got})")
            phone.until("Module.laterReady && Module.pageKept", "everything kept for offline play", timeout=60)
            kept = bt.saved_characters(phone.b)
            check(kept.get("BodySaveSum") == 1 and len(kept.get("characters", [])) == 1,
                  f"ru: one character saved ({kept})")
            phone.b.call("Page.reload", {})
            phone.b.pump(1.0)  # the old page is still there for a moment
            phone.until("!!(window.Module && Module.wardrobeFrames > 60 && Module._wardrobe_saved_characters)",
                        "the game after the reload")
            again = bt.saved_characters(phone.b)
            check(again == kept, f"ru: the saved character comes back after a reload ({again})")
            check(phone.b.evaluate("!!navigator.serviceWorker.controller"),
                  "ru: after the first visit the service worker serves the page")
            # The second visit with no server at all.
            server.terminate()
            server.wait()
            server = None
            phone.b.call("Page.navigate", {"url": base + "&lang=30"})
            phone.b.pump(1.0)
            phone.until("!!(window.Module && Module.wardrobeFrames > 60)", "the start screen offline")
            phone.shot(os.path.join(out, "mobile-offline-start.png"))
            check(phone.b.evaluate("!!navigator.serviceWorker.controller && Module.wardrobeFrames > 60"),
                  "offline: the start screen comes up, the page served by the service worker from its cache")
            phone.until(has("DressPanel"), "the dress screen offline", again=at["Start again"])
            phone.b.pump(2.0)
            phone.shot(os.path.join(out, "mobile-offline-dress.png"))
            offline_start = os.path.join(out, "mobile-offline-start.png")
            moved, _ = bt.compare(offline_start, os.path.join(out, "mobile-offline-dress.png"))
            check(moved > 0.25, f"offline: the dress screen comes up and draws ({moved * 100:.0f} % of the screen changed)")
            offline = bt.saved_characters(phone.b)
            check(offline == kept, f"offline: the saved character is there ({offline})")
        finally:
            phone.b.close()
        # 4: a Japanese player, from a fresh profile.
        server = serve()
        phone = Phone(os.path.join(work, "ja"), quiet)
        try:
            phone.b.call("Page.navigate", {"url": base + "&lang=22"})
            play_to_typing(phone, at, check, out, "ja", "こんにちは")
            phone.until("Wardrobe.arrived['font-cjk']", "the whole CJK face", timeout=90)
            phone.b.pump(1.5)
            phone.shot(os.path.join(out, "mobile-ja-typed.png"))
            fonts = [line for line in phone.b.console if "package font-" in line or "fonts for" in line
                     or "typing:" in line]
            for line in fonts:
                log("ja page: " + line)
            order = [n for line in fonts for n in re.findall(r"package (font-[\w-]+)", line)]
            check(order[:2] == ["font-ja", "font-base"] and "font-cjk" in order and not any(
                n in order for n in ("font-ko", "font-zh-cn", "font-zh-tw")),
                f"ja: the Japanese subset first, the whole face in the background after it, no other language's ({order})")
        finally:
            phone.b.close()
    finally:
        if server:
            server.terminate()
            server.wait()
    return bt.finish(failures, work, log)


if __name__ == "__main__":
    sys.exit(main())
