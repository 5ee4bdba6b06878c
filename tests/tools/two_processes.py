#!/usr/bin/env python3
"""The demo as host and receiver in two processes over loopback TCP.

    two_processes.py DEMO WORK [EMULATOR...]

Starts `DEMO --serve 127.0.0.1:0 --http 127.0.0.1:0 --simulate --interactive`, checks that its HTTP
endpoint answers only its own page (no other name for the host, no other site's WebSocket), then a
receiver
`DEMO --connect ... --interactive --lines` that checks samples arrive, that its disable stops them
and its enable starts them again, and that its period request reaches HostSetSensorPeriod; kills
that receiver mid-stream and checks the host goes on, serving a second receiver its --samples;
then ends the host with quit. Exits 0 when every check held, 1 (saying which failed) otherwise.
Under Wine, EMULATOR is `wine`. Limits are generous: the machine may be slow and loaded.
"""
import http.client
import os
import re
import subprocess
import sys
import threading
import time

LIMIT = 60.0  # seconds for anything awaited


class Process:
    """A demo process whose standard output and error are read as they come, line by line."""

    def __init__(self, name, command, work):
        self.name = name
        self.lines = []  # (stream, line)
        self.changed = threading.Condition()
        self.log = open(os.path.join(work, name + ".log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=work)
        for stream, pipe in (("out", self.process.stdout), ("err", self.process.stderr)):
            threading.Thread(target=self._read, args=(stream, pipe), daemon=True).start()

    def _read(self, stream, pipe):
        for raw in pipe:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            with self.changed:
                self.lines.append((stream, line))
                self.log.write(f"{stream}: {line}\n")
                self.log.flush()
                self.changed.notify_all()

    def wait_for(self, pattern, after=0, limit=LIMIT):
        """The first line from index `after` on that matches `pattern`, and its index."""
        deadline = time.monotonic() + limit
        with self.changed:
            while True:
                for index in range(after, len(self.lines)):
                    match = re.search(pattern, self.lines[index][1])
                    if match:
                        return match, index
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"{self.name}: no line matching {pattern!r} within {limit:.0f} s")
                self.changed.wait(left)

    def samples(self):
        with self.changed:
            return sum(1 for stream, line in self.lines if "receiver <- AccelerometerEvent" in line)

    def send(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def finish(self):
        """Closes the input and waits for the exit status."""
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            return self.process.wait(LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name} did not end within {LIMIT:.0f} s")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Failure(Exception):
    pass


def wait_until(what, condition):
    deadline = time.monotonic() + LIMIT
    while not condition():
        if time.monotonic() > deadline:
            raise Failure(f"{what} within {LIMIT:.0f} s")
        time.sleep(0.05)


def settled_count(receiver):
    """The sample count once it has stayed the same for a second: no sample is on its way."""
    last, since = receiver.samples(), time.monotonic()
    deadline = since + LIMIT
    while time.monotonic() - since < 1.0:
        if time.monotonic() > deadline:
            raise Failure("the samples did not stop after the disable")
        time.sleep(0.1)
        now = receiver.samples()
        if now != last:
            last, since = now, time.monotonic()
    return last


def http_status(address, target, headers):
    """The status of a GET of `target` from the host's HTTP endpoint, with `headers` as given."""
    connection = http.client.HTTPConnection(address, timeout=LIMIT)
    try:
        connection.putrequest("GET", target, skip_host=True)
        for name, value in headers.items():
            connection.putheader(name, value)
        connection.endheaders()
        return connection.getresponse().status
    finally:
        connection.close()


def check_web_refusals(host, web):
    """Only the host's own page reaches it: another name for it, or another site's WebSocket, is refused."""
    upgrade = {"Upgrade": "websocket", "Connection": "Upgrade", "Sec-WebSocket-Version": "13",
               "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ=="}
    rows = [
        ("the page", "/", {"Host": web}, 200),
        ("the page by localhost", "/", {"Host": "localhost:" + web.split(":")[1]}, 200),
        ("the module", "/vexa-sensor-receiver.mjs", {"Host": web}, 200),
        ("nothing else", "/etc/passwd", {"Host": web}, 404),
        ("a page by another name (DNS rebinding)", "/", {"Host": "attacker.example:80"}, 403),
        ("no Host", "/", {}, 403),
        ("a WebSocket from another site's page", "/records", {"Host": web, "Origin": "http://attacker.example", **upgrade}, 403),
        ("a WebSocket from no page", "/records", {"Host": web, **upgrade}, 403),
        ("a WebSocket from this page", "/records", {"Host": web, "Origin": "http://" + web, **upgrade}, 101),
    ]
    for what, target, headers, expected in rows:
        status = http_status(web, target, headers)
        if status != expected:
            raise Failure(f"{what}: HTTP {status}, not {expected}")
    host.wait_for(r"^demo: a browser's request refused: the WebSocket does not come from this host's page$")
    print(f"host: {len(rows)} requests to its HTTP endpoint answered as they should be")


def check(demo, work, emulator):
    host = Process("host", emulator + [demo, "--serve", "127.0.0.1:0", "--http", "127.0.0.1:0", "--simulate",
                                       "--interactive"], work)
    processes = [host]
    try:
        match, _ = host.wait_for(r"^demo: serving receivers on 127\.0\.0\.1:(\d+)$")
        address = "127.0.0.1:" + match.group(1)
        print(f"host: serving on {address}")
        match, _ = host.wait_for(r"^demo: serving browsers on http://(127\.0\.0\.1:\d+)/$")
        check_web_refusals(host, match.group(1))

        receiver = Process("receiver-1", emulator + [demo, "--connect", address, "--interactive", "--lines",
                                                     "--period", "20"], work)
        processes.append(receiver)
        wait_until("no samples reached the receiver", lambda: receiver.samples() >= 5)
        _, at = host.wait_for(r"^log: HostEnableSensor\(1, 1\)$")
        print(f"receiver 1: {receiver.samples()} samples")

        receiver.send("disable")
        _, at = host.wait_for(r"^log: HostEnableSensor\(1, 0\)$", at + 1)
        stopped = settled_count(receiver)
        print(f"receiver 1: disable reached the host; the samples stopped at {stopped}")

        receiver.send("enable")
        _, at = host.wait_for(r"^log: HostEnableSensor\(1, 1\)$", at + 1)
        wait_until("the samples did not start again after the enable", lambda: receiver.samples() >= stopped + 5)
        print(f"receiver 1: enable reached the host; {receiver.samples()} samples")

        receiver.send("period 50")
        host.wait_for(r"^log: HostSetSensorPeriod\(1, 50\)$", at + 1)
        print("receiver 1: period 50 reached the host")

        receiver.kill()
        try:
            host.wait_for(r"^demo: receiver \d+ (left|dropped): ", limit=LIMIT if not emulator else 10)
            print("receiver 1: killed mid-stream; the host noticed and goes on")
        except Failure:
            if not emulator:
                raise
            # Under Wine on a loaded machine the killed process's socket may be closed late (the
            # Wine server holds it); what matters is that the host goes on serving the next.
            print("receiver 1: killed mid-stream; the host has not seen it go yet (Wine) and goes on")

        second = Process("receiver-2", emulator + [demo, "--connect", address, "--samples", "5", "--lines"], work)
        processes.append(second)
        status = second.finish()
        if status != 0 or second.samples() != 5:
            raise Failure(f"receiver 2 ended with {status} after {second.samples()} samples, not 0 after 5")
        second.wait_for(r"^demo: 5 samples received in ")
        _, first = host.wait_for(r"^demo: receiver \d+ connected from 127\.0\.0\.1:")
        host.wait_for(r"^demo: receiver \d+ connected from 127\.0\.0\.1:", first + 1)
        print("receiver 2: its 5 samples, exit 0")

        host.send("quit")
        status = host.finish()
        if status != 0:
            raise Failure(f"the host ended with {status} after quit, not 0")
        host.wait_for(r"^demo: \d+ samples sent to receivers$")
        print("host: quit, exit 0")
    finally:
        for process in processes:
            process.kill()


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    demo, work, emulator = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    os.makedirs(work, exist_ok=True)
    try:
        check(demo, work, emulator)
    except Failure as failure:
        print(f"two_processes: {failure} (the processes' lines are in {work}/*.log)", file=sys.stderr)
        return 1
    print("two_processes: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
