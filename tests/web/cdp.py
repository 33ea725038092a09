"""A small client for headless Chromium's DevTools protocol over a pipe (no extra packages).

Chromium started with --remote-debugging-pipe reads commands from fd 3 and writes replies and
events to fd 4, one JSON message per NUL-terminated chunk.
"""
import json
import os
import select
import subprocess
import time


class Browser:
    def __init__(self, profile, width, height, log):
        self.log = log
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = [
            "chromium", "--headless", "--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
            "--autoplay-policy=no-user-gesture-required", "--remote-debugging-pipe", "--no-first-run",
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            f"--user-data-dir={profile}", f"--window-size={width},{height}", "about:blank",
        ]

        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.proc = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=child_fds, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next = 0
        self.events = []
        self.console = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass

    def _send(self, message):
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")

    def _read(self, timeout):
        ready, _, _ = select.select([self._from_browser], [], [], timeout)
        if not ready:
            return None
        chunk = os.read(self._from_browser, 1 << 20)
        if not chunk:
            raise RuntimeError("the browser closed its DevTools pipe")
        self._buffer += chunk
        messages = []
        while b"\0" in self._buffer:
            raw, self._buffer = self._buffer.split(b"\0", 1)
            messages.append(json.loads(raw))
        return messages

    def _dispatch(self, message):
        method = message.get("method")
        if method == "Runtime.consoleAPICalled":
            args = message["params"].get("args", [])
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in args)
            self.console.append(text)
            self.log(f"console.{message['params'].get('type')}: {text}")
        elif method == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            self.console.append("exception: " + str(text))
            self.log(f"page exception: {text}")
        else:
            self.events.append(message)

    def call(self, method, params=None, timeout=60, session=True):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self._send(message)
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for m in self._read(min(0.5, max(0.01, end - time.monotonic()))) or []:
                if m.get("id") == self._next:
                    if "error" in m:
                        raise RuntimeError(f"{method}: {m['error']}")
                    return m.get("result", {})
                self._dispatch(m)
        raise TimeoutError(f"{method}: no reply in {timeout} s")

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for m in self._read(min(0.1, max(0.01, end - time.monotonic()))) or []:
                self._dispatch(m)

    def open_page(self):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")

    def evaluate(self, expression, timeout=30):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout, what):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = self.evaluate(expression)
            if value:
                return value
            self.pump(0.1)
        raise TimeoutError(f"timed out after {timeout} s waiting for {what}")

    def screenshot(self, path, width, height):
        import base64
        data = self.call("Page.captureScreenshot", {
            "format": "png", "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def tap(self, x, y):
        # The pointer gets there first, as a real mouse does: a press that arrives with a jump from
        # the last point would read as the start of a drag to what scrolls.
        self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        self.pump(0.05)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
            self.pump(0.05)

    def hold(self, pattern):
        """Holds back the page's requests for addresses matching `pattern` (a wildcard pattern such
        as "*/packages/dress-rest.*") until release()."""
        self.call("Fetch.enable", {"patterns": [{"urlPattern": pattern, "requestStage": "Request"}]})

    def held(self):
        """The addresses of the requests held back so far."""
        return [e["params"]["request"]["url"] for e in self.events if e.get("method") == "Fetch.requestPaused"]

    def release(self):
        """Lets the held requests go on, and holds back no more."""
        for e in [e for e in self.events if e.get("method") == "Fetch.requestPaused"]:
            self.call("Fetch.continueRequest", {"requestId": e["params"]["requestId"]})
        self.events = [e for e in self.events if e.get("method") != "Fetch.requestPaused"]
        self.call("Fetch.disable")
