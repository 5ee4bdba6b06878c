#!/usr/bin/env python3
"""Smoke tests of vexa-sensor-demo, one case of demo_cases.py per ctest test: runs the demo (through
EMULATOR, Wine, on the windows build) as the case's steps say and checks its exit status, its
output and the files it writes. Exits 0 when every check held, 1 (saying which failed) otherwise.

    demo_smoke.py [--render-svg SCRIPT] [--planted DLL] [--ctrl-c-run EXE] CASE DEMO WORK DATA [EMULATOR...]

WORK is made afresh for the case; each run has it as its current directory unless the step says
otherwise. DATA is the folder of the committed traces; SCRIPT the Chromium check of a plot
(render_svg.sh); DLL and EXE the windows build's helpers (planted_library.c, ctrl_c_run.c).
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing cached in the source tree
import demo_cases
from demo_cases import Failure, matches, strip_stamps

LIMIT = 120  # seconds for one run of the demo: a limit against a hang, not a pace
STREAMS = {"out": "standard output", "err": "standard error"}


class Result:
    """A finished run: the exit status and the two outputs as text, with "\\n" for line ends."""

    def __init__(self, exit_status, out, err):
        self.exit, self.out, self.err = exit_status, out, err


def text_of(data):
    return data.decode("utf-8", "replace").replace("\r\n", "\n")


class Context:
    def __init__(self, options):
        self.case = options.case
        self.demo = os.path.abspath(options.demo)
        self.work = os.path.abspath(options.work)
        self.data = options.data
        self.render_svg = options.render_svg
        self.planted = options.planted
        self.ctrl_c_run = options.ctrl_c_run
        self.emulator = options.emulator
        self.windows = bool(options.emulator)

    def path(self, name):
        return os.path.join(self.work, name)

    def run(self, args, input=None, cwd=None, stdout_file=None, pipe=None, demo=None):
        """Runs the demo with `args`, standard input from `input` (bytes; empty when None).
        `stdout_file` takes standard output as it is, out is then empty; `pipe`, a command,
        reads it instead, out is then that command's output and err both's."""
        input_path = self.path("no-input" if input is None else "input")
        with open(input_path, "wb") as file:
            file.write(input or b"")
        command = self.emulator + [demo or self.demo] + args
        cwd = cwd or self.work
        with open(input_path, "rb") as stdin, tempfile.TemporaryFile() as err:
            if stdout_file is not None:
                with open(self.path(stdout_file), "wb") as out:  # a path of its own (/dev/full) stays
                    exit_status = wait(subprocess.Popen(command, cwd=cwd, stdin=stdin, stdout=out, stderr=err))
                out = b""
            elif pipe is not None:
                demo_process = subprocess.Popen(command, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE, stderr=err)
                reader = subprocess.Popen(pipe, cwd=cwd, stdin=demo_process.stdout, stdout=subprocess.PIPE,
                                          stderr=err)
                demo_process.stdout.close()  # the reader's alone: its end is the demo's closed pipe
                try:
                    out = reader.communicate(timeout=LIMIT)[0]
                except subprocess.TimeoutExpired:
                    reader.kill()
                    reader.communicate()
                    raise Failure(f"{' '.join(pipe)}: no end within {LIMIT} s")
                finally:
                    exit_status = wait(demo_process)
            else:
                process = subprocess.Popen(command, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE, stderr=err)
                try:
                    out = process.communicate(timeout=LIMIT)[0]
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.communicate()
                    raise Failure(f"{' '.join(args)}: no end within {LIMIT} s")
                exit_status = process.returncode
            err.seek(0)
            result = Result(exit_status, text_of(out), text_of(err.read()))
        print(f"vexa-sensor-demo {' '.join(args)}: exit {result.exit}\n--- stdout\n{result.out}--- stderr\n"
              f"{result.err}---", flush=True)
        return result

    def check(self, result, expect, what=""):
        """Every expectation of a step (demo_cases.run says which there are) against `result`, the
        run's; None for a step that checks files alone."""
        what = what or " ".join(expect.get("args", []))
        if "exit" in expect and result.exit != expect["exit"]:
            raise Failure(f"{what}: exit {result.exit}, expected {expect['exit']}")
        streams = {"out": result.out, "err": result.err} if result else {}
        for name, text in streams.items():
            if f"{name}_is" in expect and text != expect[f"{name}_is"]:
                raise Failure(f"{what}: {STREAMS[name]} is not the expected\n{expect[name + '_is']}")
            for pattern in expect.get(name, []):
                if not matches(text, pattern):
                    raise Failure(f"{what}: {STREAMS[name]}: no match for {pattern!r}")
            for pattern in expect.get(f"{name}_not", []):
                if matches(text, pattern):
                    raise Failure(f"{what}: {STREAMS[name]} matches {pattern!r}, which it must not")
        for (name, pattern), count in expect.get("count", {}).items():
            found = len(re.findall(pattern, streams[name]))
            if found != count:
                raise Failure(f"{what}: {found} matches of {pattern!r} on {STREAMS[name]}, expected {count}")
        for (name, pattern), count in expect.get("at_least", {}).items():
            found = len(re.findall(pattern, streams[name]))
            if found < count:
                raise Failure(f"{what}: {found} matches of {pattern!r} on {STREAMS[name]}, expected {count} or more")
        if "records" in expect:
            records = strip_stamps(result.out)
            for pattern in expect["records"]:
                if not matches(records, pattern):
                    raise Failure(f"{what}: the records (without their stamps): no match for {pattern!r}")
        if "samples" in expect and demo_cases.sample_lines(result.out) != expect["samples"]:
            raise Failure(f"{what}: the samples are not\n" + "\n".join(expect["samples"]))
        for name, size in expect.get("size", {}).items():
            if os.path.getsize(self.path(name)) != size:
                raise Failure(f"{what}: {name} has {os.path.getsize(self.path(name))} bytes, expected {size}")
        for name, start in expect.get("begins", {}).items():
            with open(self.path(name), "rb") as file:
                begins = file.read(len(start))
            if begins != start:
                raise Failure(f"{what}: {name} begins {begins.hex()}, expected {start.hex()}")
        for name, text in expect.get("file_is", {}).items():
            with open(self.path(name), encoding="utf-8", errors="replace") as file:
                if file.read() != text:
                    raise Failure(f"{what}: {name} is no longer {text!r}")
        for name, pattern in expect.get("file_matches", {}).items():
            with open(self.path(name), encoding="utf-8", errors="replace") as file:
                if not matches(file.read(), pattern):
                    raise Failure(f"{what}: {name}: no match for {pattern!r}")
        for pattern in expect.get("no_files", []):
            if glob.glob(self.path(pattern)):
                raise Failure(f"{what}: files that must not be there: {glob.glob(self.path(pattern))}")
        if "check" in expect:
            expect["check"](self, result)


def wait(process):
    try:
        return process.wait(LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure(f"no end within {LIMIT} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("case")
    parser.add_argument("demo")
    parser.add_argument("work")
    parser.add_argument("data")
    parser.add_argument("--render-svg")
    parser.add_argument("--planted")
    parser.add_argument("--ctrl-c-run")
    parser.add_argument("emulator", nargs="*")
    context = Context(parser.parse_intermixed_args())
    shutil.rmtree(context.work, ignore_errors=True)
    os.makedirs(context.work)
    cases = demo_cases.cases(context)
    if context.case not in cases:
        print(f"demo_smoke: unknown case '{context.case}'", file=sys.stderr)
        return 2
    try:
        for step in cases[context.case]:
            if callable(step):
                step(context)
            else:
                arguments = {key: step[key] for key in ("input", "cwd", "stdout_file", "pipe", "demo") if key in step}
                context.check(context.run(step["args"], **arguments), step)
    except Failure as failure:
        print(f"demo_smoke: {context.case}: {failure}", file=sys.stderr)
        return 1
    print(f"demo_smoke: {context.case} passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
