#!/usr/bin/env python3
"""The demo's browser receiver, end to end: the host serves its page, headless Chromium opens it,
and the page's buttons are checked against the library's log lines and the samples the page counts.
Exits 0 when every check holds, 1 when one fails, 77 (a skip to ctest) where Chromium is not
installed.
    browser_receiver.py DEMO WORK [EMULATOR...]
EMULATOR runs the host (Wine for the windows build); Chromium runs natively, over loopback.
"""
import base64
import fcntl
import json
import math
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

LIMIT = 60.0  # seconds for anything to happen: generous, for a loaded machine and Wine


class Failure(Exception):
    pass


def wait_until(what, check, limit=LIMIT):
    """The first true value of check(), polled; a Failure naming `what` after `limit` seconds."""
    deadline = time.monotonic() + limit
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"expected {what} within {limit:.0f} s")
        time.sleep(0.1)


def steady(what, read, hold=1.0):
    """read()'s value once it has held for `hold` seconds: what was already under way has come."""
    value, since = read(), time.monotonic()
    deadline = since + LIMIT
    while time.monotonic() - since < hold:
        if time.monotonic() > deadline:
            raise Failure(f"expected {what} within {LIMIT:.0f} s")
        time.sleep(0.1)
        now = read()
        if now != value:
            value, since = now, time.monotonic()
    return value


class Host:
    """The demo host, its standard error read line by line on a thread."""

    def __init__(self, command, work):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=open(f"{work}/host.out", "wb"),
                                        stderr=subprocess.PIPE, text=True, errors="replace")
        self.lines, self.lock = [], threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            with self.lock:
                self.lines.append(line.rstrip("\r\n"))

    def mark(self):
        with self.lock:
            return len(self.lines)

    def wait_for(self, what, pattern, since=0):
        """The index and match of the first line from `since` on that matches `pattern`."""
        def found():
            with self.lock:
                for index in range(since, len(self.lines)):
                    match = re.search(pattern, self.lines[index])
                    if match:
                        return index, match
            if self.process.poll() is not None:
                status = self.process.returncode
                raise Failure(f"expected the host to write {what}, but it exited with status {status}")
            return None
        return wait_until(f"the host to write {what}", found)

    def tail(self, count=40):
        with self.lock:
            return self.lines[-count:]


class Browser:
    """Headless Chromium, driven over the DevTools protocol on a pipe: fd 3 takes the commands,
    fd 4 gives the answers and events, each a JSON message ended by a NUL."""

    def __init__(self, work):
        commands, self.to_browser = os.pipe()
        self.from_browser, answers = os.pipe()
        # Chromium takes them at 3 and 4, where Popen cannot put them: bash does, as it execs it.
        # Above 9 first, so that neither can be at 3 or 4 and be overwritten by the other.
        high = [fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10) for fd in (commands, answers)]
        for fd in (commands, answers):
            os.close(fd)
        redirect = f'exec "$@" 3<&{high[0]} 4>&{high[1]} {high[0]}<&- {high[1]}>&-'
        self.process = subprocess.Popen(
            ["bash", "-c", redirect, "bash", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
             "--no-first-run", "--disable-dev-shm-usage", f"--user-data-dir={work}/profile",
             "--remote-debugging-pipe", "--hide-scrollbars", "--window-size=1100,960", "about:blank"],
            pass_fds=high, stdin=subprocess.DEVNULL, stdout=open(f"{work}/chromium.log", "wb"),
            stderr=subprocess.STDOUT, start_new_session=True)
        for fd in high:
            os.close(fd)
        self.messages, self.problems, self.next_id, self.session = queue.Queue(), [], 0, None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while chunk := os.read(self.from_browser, 65536):
            *messages, pending = (pending + chunk).split(b"\0")
            for message in messages:
                self.messages.put(json.loads(message))
        self.messages.put(None)

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        try:
            os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        except BrokenPipeError:
            raise Failure(f"Chromium closed its DevTools pipe before {method}") from None
        deadline = time.monotonic() + LIMIT
        while True:
            try:
                answer = self.messages.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure(f"expected Chromium to answer {method} within {LIMIT:.0f} s") from None
            if answer is None:
                raise Failure(f"Chromium closed its DevTools pipe during {method}")
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise Failure(f"Chromium refused {method}: {answer['error']}")
                return answer.get("result", {})
            self._note(answer)

    def _note(self, event):
        """Keeps what the page got wrong: its uncaught exceptions and its console's errors."""
        params = event.get("params", {})
        if event.get("method") == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.problems.append(details.get("exception", {}).get("description") or details.get("text"))
        elif event.get("method") == "Runtime.consoleAPICalled" and params.get("type") == "error":
            self.problems.append(" ".join(str(arg.get("value", arg.get("description"))) for arg in params["args"]))
        elif event.get("method") == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.problems.append(f"{params['entry']['text']} {params['entry'].get('url', '')}")

    def open(self, url):
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        page = next(target["targetId"] for target in targets if target["type"] == "page")
        self.session = self.call("Target.attachToTarget", {"targetId": page, "flatten": True})["sessionId"]
        for domain in ("Runtime", "Log", "Page"):
            self.call(f"{domain}.enable")
        self.call("Page.navigate", {"url": url})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise Failure(f"the page could not evaluate {expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def close(self):
        try:
            os.write(self.to_browser, json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            pass
        try:  # and whatever is left of its process group: renderers, the zygote
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        os.close(self.to_browser)


# What the page shows and what its hook says, in one look.
PROBE = """(() => {
  const r = window.vsnReceiver;
  if (!r) return null;
  const text = (selector) => document.querySelector(selector)?.textContent ?? null;
  return {connected: r.connected, stopped: r.stopped, samples: r.samples, last: r.last, rate: r.rate,
          lastIntervalMs: r.lastIntervalMs, state: text('#state'), shown: ['#x', '#y', '#z'].map(text)};
})()"""


def number(text):
    """The finite number `text` spells, or None."""
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) else None


def run(demo, work, emulator):
    host = Host(emulator + [demo, "--serve", "127.0.0.1:0", "--http", "127.0.0.1:0", "--simulate", "--interactive"],
                work)
    browser = None
    try:
        _, served = host.wait_for("where it serves browsers", r"^demo: serving browsers on (http://\S+)$")
        url = served.group(1)
        print(f"browser_receiver: the host serves browsers on {url}")
        browser = Browser(work)
        browser.open(url)
        probe = lambda: browser.evaluate(PROBE) or {}
        samples = lambda: probe().get("samples", 0)

        connected, _ = host.wait_for("a browser receiver connected", r"^demo: browser receiver \d+ connected from ")
        asked, _ = host.wait_for("the page's first request, the period", r"^log: HostSetSensorPeriod\(1, 100\)$", connected)
        host.wait_for("the page's enable after its period", r"^log: HostEnableSensor\(1, 1\)$", asked)
        print("browser_receiver: the page connected and asked for a period of 100 ms, then the sensor on")

        def showing_samples():
            seen = probe()
            shown = [number(text) for text in seen.get("shown", [])]
            ok = seen.get("connected") and seen.get("samples", 0) >= 3 and len(shown) == 3 and None not in shown
            return ok and seen
        seen = wait_until("the page to connect, count samples and show numbers in #x, #y, #z", showing_samples)
        print(f"browser_receiver: the page shows {seen['state']!r}, {seen['samples']} samples, "
              f"x y z {' '.join(seen['shown'])}")

        since = host.mark()
        browser.evaluate("document.querySelector('#disable').click()")
        host.wait_for("log: HostEnableSensor(1, 0) after #disable", r"^log: HostEnableSensor\(1, 0\)$", since)
        stopped_at = steady("the sample count to stop growing after #disable", samples)
        print(f"browser_receiver: #disable reached the host and the samples stopped at {stopped_at}")

        since = host.mark()
        browser.evaluate("document.querySelector('#enable').click()")
        host.wait_for("log: HostEnableSensor(1, 1) after #enable", r"^log: HostEnableSensor\(1, 1\)$", since)
        wait_until("the sample count to grow again after #enable", lambda: samples() >= stopped_at + 3)
        print("browser_receiver: #enable reached the host and the samples came again")

        since, before = host.mark(), samples()
        browser.evaluate("document.querySelector('#period').value = '50';"
                         "document.querySelector('#set-period').click()")
        host.wait_for("log: HostSetSensorPeriod(1, 50) after #set-period", r"^log: HostSetSensorPeriod\(1, 50\)$",
                      since)
        wait_until("samples still coming after #set-period", lambda: samples() >= before + 3)
        print("browser_receiver: #set-period with 50 reached the host and the samples kept coming")

        # A couple of seconds more, for a plot worth looking at.
        wait_until("samples still coming for the picture", lambda: samples() >= before + 40)

        shot = browser.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True})
        with open(f"{work}/browser-receiver.png", "wb") as picture:
            picture.write(base64.b64decode(shot["data"]))
        print(f"browser_receiver: the page's picture is {work}/browser-receiver.png")

        host.process.stdin.write("quit\n")
        host.process.stdin.close()
        try:
            status = host.process.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"expected the host to end within {LIMIT:.0f} s of 'quit'") from None
        if status != 0:
            raise Failure(f"expected the host to exit 0 after 'quit', got {status}")
        print("browser_receiver: the host ended with status 0 on 'quit'")

        def told_stopped():
            seen = probe()
            return seen.get("stopped") and seen.get("state") == "the host stopped the receiver"
        wait_until("the page to say that the host stopped the receiver", told_stopped)
        print("browser_receiver: the page got the host's StopReceiver and says so")

        if browser.problems:
            raise Failure("expected the page to run without errors, but it reported:\n  " + "\n  ".join(browser.problems))
        print("browser_receiver: the page reported no error")
    except Failure:
        if browser is not None and browser.process.poll() is None:
            try:
                print(f"browser_receiver: the page's last look: {browser.evaluate(PROBE)}", file=sys.stderr)
            except Failure:
                pass
        raise
    finally:
        if browser is not None:
            browser.close()
        if host.process.poll() is None:
            host.process.kill()
            host.process.wait()
        with open(f"{work}/host.err", "w") as log:
            log.writelines(f"{line}\n" for line in host.lines)


def main():
    if len(sys.argv) < 3:
        print("usage: browser_receiver.py DEMO WORK [EMULATOR...]", file=sys.stderr)
        return 2
    demo, work, emulator = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    if shutil.which("chromium") is None:
        print("browser_receiver: chromium is not installed (scripts/setup installs it); skipped")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        run(demo, work, emulator)
    except (Failure, OSError) as failure:
        print(f"browser_receiver: FAILED: {failure}", file=sys.stderr)
        if os.path.exists(f"{work}/host.err"):
            print(f"browser_receiver: the host's standard error ends ({work}/host.err):", file=sys.stderr)
            with open(f"{work}/host.err") as log:
                for line in log.read().splitlines()[-40:]:
                    print(f"  {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
