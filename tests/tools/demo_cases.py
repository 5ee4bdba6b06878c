"""The cases of demo_smoke.py, one ctest test each: for each case name its steps in order. A step
is a run of the demo (run() below says what it may expect) or a function of the context, for a
file to make between runs or a check that is the case's own. Standard output is not a terminal
here, so the demo prints one line per record.

Patterns are Python regular expressions searched for in the whole text, "." matching line breaks
too, "^" and "\\Z" its start and end.
"""
import os
import re
import shutil
import stat
import subprocess
import xml.etree.ElementTree as ElementTree
from decimal import Decimal


class Failure(Exception):
    """A check that did not hold."""


def matches(text, pattern):
    return re.search(pattern, text, re.DOTALL) is not None


def run(args, **expect):
    """A run of the demo with `args` (a string split at spaces, or a list), and what it expects:
      input        bytes for standard input (otherwise an empty file)
      cwd          the current directory (otherwise WORK); demo: another copy of the program
      stdout_file  a file in WORK, or /dev/full, for standard output as it is; pipe: a command
                   that reads standard output (out is then its output)
      exit         the exit status
      out, err     patterns each output matches; out_not, err_not patterns it does not
      out_is, err_is  each output exactly
      count, at_least  {(stream, pattern): n}: how many matches, exactly or at least
      records      patterns the record lines match without their stamps (which must be in order)
      samples      the AccelerometerEvent lines exactly, in order
      size, begins {file: n bytes}, {file: its first bytes}
      file_is, file_matches  {file: its text}, {file: a pattern its text matches}
      no_files     globs that match nothing in WORK
      check        a function (context, result) for the rest
    """
    return dict(args=args.split() if isinstance(args, str) else list(args), **expect)


def refused(args, line):
    """A bad command line: refused with that line alone on standard error, exit 2; nothing runs."""
    return run(args, exit=2, out_is="", err_is=f"vexa-sensor-demo: {line}\n")


# ---- The demo's lines ----

# A record line's time stamp, "   1234.5 ms  ", ms since the run began.
STAMP = r" *[0-9]+\.[0-9] ms  "
SAMPLE = (r"receiver <- AccelerometerEvent  handle 1  x [+-][0-9]\.[0-9]{6} g  y [+-][0-9]\.[0-9]+ g  "
          r"z [+-][0-9]\.[0-9]+ g\n")
CLOSING = ("receiver -> DisableSensor       handle 1\nreceiver <- Reattach            handle 1\n"
           "receiver <- StopReceiver        handle 0\n\\Z")
# After the demo: the sink is detached, and the simulator has every object back but the sensor
# manager and the sensor that the library keeps for its lifetime, by design: in counts with
# --verbose, and as a sentence.
BALANCE_SENTENCE = ("simulator: all objects handed to the library were given back, but for the manager and the "
                    "sensor, which it keeps while it is loaded: by design, all is well\n")
BALANCED = ("simulator: [0-9]+ reports delivered at [0-9]+ ms, sink detached; alive: managers 1, collections 0, "
            "sensors 1, value sets 0, reports 0, class objects 0")
# After a setup that failed the library keeps only the sensor manager of HostInit.
SETUP_BALANCE_SENTENCE = ("simulator: all objects handed to the library were given back, but for the manager, "
                          "which it keeps while it is loaded: by design, all is well\n")
SETUP_BALANCED = "alive: managers 1, collections 0, sensors 0, value sets 0, reports 0, class objects 0\n"
SETUP_FAILED = "vexa-sensor-demo: HostSetupAccelerometer failed: no usable accelerometer\n"
REFUSAL_ENDING = "; try --help"
MODEL = "Vexa-Sensor-Native simulator  Tumbling 1 g, 3 axes"  # the simulated accelerometer's vendor and model


def delivered(reports, interval):
    """The simulator's closing counts with --verbose, as far as the sensor it kept."""
    return (f"simulator: {reports} reports delivered {interval}, sink detached; alive: managers 1, collections 0, "
            "sensors 1,")


def sample_line(x, y, z):
    """The AccelerometerEvent line of one sample, x, y and z as the demo prints them."""
    return f"receiver <- AccelerometerEvent  handle 1  x {x} g  y {y} g  z {z} g"


# The trace's rows, as the receiver decodes the library's records of them: the same values.
TRACE_ROWS = [sample_line(*row) for row in (("+0.250000", "-0.500000", "-1.000000"),
                                            ("+1.500000", "+0.000000", "-0.125000"),
                                            ("-2.000000", "+0.750000", "+0.062500"),
                                            ("+0.300000", "-0.700000", "+0.981000"))]


def sample_lines(text):
    return re.findall(r"receiver <- AccelerometerEvent[^\n]*", text)


def stamp(line):
    """A record line's time stamp, ms since the run began."""
    found = re.match(r" *([0-9]+\.[0-9]) ms  ", line)
    if not found:
        raise Failure(f"no time stamp in {line!r}")
    return Decimal(found.group(1))


def strip_stamps(text):
    """The record lines of `text` without their time stamps; fails unless every line has one and
    the times never go back."""
    previous = Decimal(0)
    stripped = ""
    for line in re.findall(r"[^\n]*\n", text):
        found = re.match(f"{STAMP}(receiver [^\n]*\n)\\Z", line)
        if not found:
            raise Failure(f"a record line without its time stamp: {line!r}")
        stripped += found.group(1)
        if stamp(line) < previous:
            raise Failure(f"the time goes back at {line!r}")
        previous = stamp(line)
    return stripped


def first_line(text, pattern):
    """The first line of `text` that matches `pattern`; fails when none does."""
    for line in text.split("\n"):
        if re.search(pattern, line):
            return line
    raise Failure(f"no line matches {pattern!r}")


def expect_sample_spacing(text, least_ms):
    """Every AccelerometerEvent line stamped at least `least_ms` after the one before. The simulator
    never reports before its interval, timed on the clock the demo stamps with; only the stamps'
    rounding to a tenth of a ms is allowed for."""
    stamps = [stamp(line) for line in re.findall(r"[^\n]*receiver <- AccelerometerEvent[^\n]*", text)]
    for before, after in zip(stamps, stamps[1:]):
        if after - before < least_ms - Decimal("0.1"):
            raise Failure(f"a sample {after - before} ms after the one before, at {after} ms; the interval is "
                          f"never below {least_ms} ms")


def status_text(status, context):
    """The library's text of a status: on the stand-in, which has no message texts, its number;
    the system's own text varies with the Windows or Wine at hand."""
    return "[^\n]+" if context.windows else f"Unknown error {status}"


def write_files(files):
    """A step that writes each file of {name: bytes or text} into WORK."""
    def write(context):
        for name, content in files.items():
            with open(context.path(name), "wb") as file:
                file.write(content.encode() if isinstance(content, str) else content)
    return write


def copy_data(name):
    return lambda context: shutil.copy(os.path.join(context.data, name), context.work)


def files_left(what, **expect):
    """A step that checks files alone, with run()'s file expectations."""
    return lambda context: context.check(None, expect, what)


def fail_unless(condition, message):
    if not condition:
        raise Failure(message)


# ---- The cases' own checks ----

def samples_order(context, result):
    """The requests and the closing records, in order, around the samples."""
    others = re.sub(SAMPLE, "", strip_stamps(result.out))
    order = ("receiver -> EnableSensor        handle 1\nreceiver -> SetSensorPeriod     handle 1  period 20 ms\n"
             "receiver -> DisableSensor       handle 1\nreceiver <- Reattach            handle 1\n"
             "receiver <- StopReceiver        handle 0\n")
    fail_unless(others == order, f"the requests and the closing records are not as expected:\n{others}")


def seconds_limit(context, result):
    ended = stamp(first_line(result.out, "receiver -> DisableSensor"))
    fail_unless(ended >= 500, f"the run ended at {ended} ms, before its 0.5 s")
    expect_sample_spacing(result.out, 16)


def row_in_force(context, result):
    """The first row until the second's time, then the second; the second comes."""
    first = sample_line("+0.250000", "+0.000000", "-1.000000")
    second = sample_line("-1.000000", "+0.500000", "+0.000000")
    samples = sample_lines(result.out)
    seen_second = False
    for line in samples:
        if line == second:
            seen_second = True
        elif line != first or seen_second:
            raise Failure(f"not the row in force: {line!r}")
    fail_unless(seen_second, f"the second row never came: {samples}")


def one_line_naming(trace):
    """Exactly one line of the simulator's (not the demo's) names the trace."""
    def check(context, result):
        naming = [line for line in re.findall(f"[^\n]*{re.escape(trace)}[^\n]*", result.err)
                  if not re.match("(demo|simulator): ", line)]
        fail_unless(len(naming) == 1, f"{len(naming)} lines of the simulator name {trace}, expected 1")
    return check


def make_bad_traces(context):
    write_files({"bad.csv": "x,y,z\n0.1,0.2,0.3\n0.1,0.2\n", "zero-byte.csv": b"1,2,3\n1,2,3\0\n1,2,3\n",
                 "escape.csv": b"1,2,\033[2J\n"})(context)
    with open(context.path("large.csv"), "wb") as file:
        file.truncate(2 << 30)
    os.mkfifo(context.path("fifo.csv"))


SUMMARY = ("\ndemo: 10 samples received in [0-9]+\\.[0-9][0-9] s\n"
           "  rate      ([0-9]+\\.[0-9]) samples/s over [0-9]+\\.[0-9][0-9] s, from the first sample to the last\n"
           "  interval  min ([0-9]+\\.[0-9]) ms, mean ([0-9]+\\.[0-9]) ms, max ([0-9]+\\.[0-9]) ms\n"
           "  asked     20 ms; [0-9]+\\.[0-9] ms on average since, (not )?within 10 % of it\n" + BALANCE_SENTENCE)


def summary_agrees(context, result):
    """The closing lines agree with the records' own time stamps: the mean interval is the span from
    the first sample to the last over the intervals, the rate its inverse, and min <= mean <= max;
    no interval is below the sensor's minimum, as printed and between the records' stamps."""
    found = re.search(SUMMARY, result.err)
    fail_unless(found, "standard error lacks the summary")
    rate, least, mean, most = (Decimal(found.group(index)) for index in range(1, 5))
    fail_unless(least <= mean <= most, f"interval min {least}, mean {mean}, max {most} ms out of order")
    samples = re.findall(r"[^\n]*receiver <- AccelerometerEvent[^\n]*", result.out)
    first, last = stamp(samples[0]), stamp(samples[-1])
    # Each figure is rounded to a tenth of a ms: the span to 0.1, the mean times 9 intervals to 0.45.
    fail_unless(abs(last - first - mean * 9) <= Decimal("0.6"),
                f"a mean interval of {mean} ms, but the samples span {first} to {last} ms")
    # The rate times the mean interval is 1000 (ms/s), up to the rounding of each to a tenth: half
    # a tenth of the one plus the other, whatever the machine's pace.
    allowed = (int((rate + mean) * 10) // 2 + 1) / Decimal(100)
    fail_unless(abs(rate * mean - 1000) <= allowed, f"a rate of {rate} and a mean interval of {mean} ms do not agree")
    fail_unless(least >= 16, f"an interval of {least} ms, below the 16 ms minimum")
    expect_sample_spacing(result.out, 16)


CSV_ROW = r"[0-9]+\.[0-9]{3},-?[0-9]\.[0-9]{6},-?[0-9]\.[0-9]+,-?[0-9]\.[0-9]+\n"


def csv_is_samples(context, result):
    """The rows' values are the records' own: the sample lines' x, y and z, row for row."""
    with open(context.path("samples.csv"), encoding="utf-8") as file:
        rows = re.findall(CSV_ROW, file.read())
    for index, (row, line) in enumerate(zip(rows, sample_lines(result.out))):
        for value in row.rstrip("\n").split(",")[1:]:
            value = ("+" + value if value[0].isdigit() else value).replace("-0.000000", "+0.000000")
            fail_unless(f" {value} g" in line, f"row {index} of samples.csv, {row!r}, is not the sample {line!r}")


def csv_file_is_samples(context, result):
    csv_rows("samples.csv", 8)(context, result)
    csv_is_samples(context, result)


def csv_rows(name, rows):
    """`name` (standard output for "-") holds the header and `rows` rows, nothing else."""
    def check(context, result):
        if name == "-":
            text = result.out
        else:
            with open(context.path(name), encoding="utf-8") as file:
                text = file.read()
        fail_unless(matches(text, f"^time_ms,x_g,y_g,z_g\n({CSV_ROW})+\\Z"), f"{name}: not the CSV of the samples")
        found = len(re.findall(CSV_ROW, text))
        fail_unless(found == rows, f"{found} rows in {name}, expected {rows}")
    return check


def plot_parts(samples):
    """The SVG parses, and holds the three series with a point for each sample (a short run is not
    thinned), the axes, the legend and the period asked marked."""
    def check(context, result):
        namespace = "{http://www.w3.org/2000/svg}"
        try:
            svg = ElementTree.parse(context.path("run.svg")).getroot()
        except ElementTree.ParseError as problem:
            raise Failure(f"run.svg does not parse: {problem}")
        fail_unless(svg.tag == namespace + "svg", f"run.svg: the root is {svg.tag}")
        ids = {element.get("id"): element for element in svg.iter() if element.get("id")}
        for name in ("title", "x-axis", "y-axis", "periods", "legend", "series-x", "series-y", "series-z"):
            fail_unless(name in ids, f"run.svg: no element {name}")
        for axis in "xyz":
            points = ids["series-" + axis].get("points").split()
            fail_unless(len(points) == samples, f"run.svg: series {axis} has {len(points)} points")
        texts = ["".join(element.itertext()) for element in svg.iter(namespace + "text")]
        for text in ("period 20 ms", "acceleration (g)", "time (ms)", "x", "y", "z"):
            fail_unless(text in texts, f"run.svg: no text {text!r}")
        print("check: the plot parses, with every part")
    return check


def svg_in(name):
    """`name` holds SVG: its first 200 bytes have the element's start."""
    def check(context, result):
        with open(context.path(name), "rb") as file:
            fail_unless(b"<svg " in file.read(200), f"{name} holds no SVG")
    return check


def plot_renders(context, result):
    """As headless Chromium draws it (render_svg.sh): not blank, each series in its colour. Where
    Chromium is absent the test says so and is skipped."""
    rendered = subprocess.run([context.render_svg, context.path("run.svg"), context.path("render")],
                              capture_output=True, text=True)
    if rendered.returncode == 77:
        print(f"demo_plot_render skipped: {rendered.stdout}")
    elif rendered.returncode != 0:
        raise Failure(f"the plot does not render:\n{rendered.stdout}{rendered.stderr}")
    else:
        print(rendered.stdout)


def wait_then_period(context, result):
    """The period changes no earlier than the wait, the run ends no earlier than its 1.2 s, and
    samples flow during the wait: a couple of the 20 or so that 400 ms at 20 ms give."""
    records = strip_stamps(result.out)
    changed = stamp(first_line(result.out, "receiver -> SetSensorPeriod     handle 1  period 40 ms"))
    ended = stamp(first_line(result.out, "receiver -> DisableSensor"))
    fail_unless(changed >= 400 and ended >= 1200,
                f"the period changed at {changed} and the run ended at {ended} ms, expected after 400 and 1200")
    before = re.match("^.*receiver -> SetSensorPeriod     handle 1  period 40 ms", records, re.DOTALL)
    samples = len(re.findall(SAMPLE, before.group(0) if before else ""))
    fail_unless(samples >= 2, f"{samples} samples during the wait, expected about 20")


def ends_soon(context, result):
    # At once: a limit against a run that goes on until it is stopped at 120 s, not a pace.
    ended = stamp(first_line(result.out, "receiver -> DisableSensor"))
    fail_unless(ended <= 60000, f"the run ended {ended} ms after the end of its input")


def make_collisions(context):
    write_files({"t.csv": "0.25,0,1\n", "run.csv": "earlier\n"})(context)
    os.link(context.path("t.csv"), context.path("hard.csv"))
    if not context.windows:
        os.symlink("t.csv", context.path("link.csv"))


def keep_mode_through_link(context):
    """Before the run that completes: a mode of its own for run.csv, and the plot through a link."""
    os.chmod(context.path("run.csv"), 0o640)
    write_files({"real.svg": "earlier\n"})(context)
    os.symlink("real.svg", context.path("link.svg"))


def link_and_mode_kept(context, result):
    # Through the link the file it leads to is replaced; the link stays.
    fail_unless(os.path.islink(context.path("link.svg")), "link.svg is no longer a link")
    mode = stat.S_IMODE(os.stat(context.path("run.csv")).st_mode)
    fail_unless(mode == 0o640, f"run.csv has mode {mode:o} after the run, expected the 640 it had")


def plant_library(context):
    """A copy of the demo with the simulator beside it and no library, and a DLL of the library's
    name in the current directory; later runs are of that copy."""
    os.makedirs(context.path("app"))
    os.makedirs(context.path("cwd"))
    shutil.copy(context.demo, context.path("app"))
    shutil.copy(os.path.join(os.path.dirname(context.demo), "Vexa-Sensor-Simulator.dll"), context.path("app"))
    shutil.copyfile(context.planted, context.path("cwd/Vexa-Sensor-Native.dll"))


def planted_row(context, arguments, line, planted):
    """The run from the current directory where the DLL is planted: the library's line, and its
    marker as `planted` says ("absent": the planted DLL never ran; "loaded": it did)."""
    marker = context.path("cwd/planted-library-loaded")
    arguments = arguments.split() if isinstance(arguments, str) else arguments
    what = " ".join(arguments)

    def remove_marker(context):
        if os.path.exists(marker):
            os.remove(marker)

    def marker_as_expected(context, result):
        if planted == "absent":
            fail_unless(not os.path.exists(marker), f"{what}: the DLL planted in the current directory was loaded")
        else:
            fail_unless(os.path.exists(marker),
                        f"{what}: the DLL named by its path was not loaded, or leaves no marker")

    demo = context.path("app/" + os.path.basename(context.demo))
    return [remove_marker, run(arguments, demo=demo, cwd=context.path("cwd"), exit=1,
                               err=["^vexa-sensor-demo: cannot load the library: " + line], check=marker_as_expected)]


def ctrl_c_run(context):
    """Ctrl-C on the demo's console, pressed by ctrl_c_run.c once the run is under way, on a console
    of script's (Wine makes one of the terminal it runs on); it writes the demo's standard error
    and its report of the console's modes to files."""
    demo_path = "Z:" + context.demo.replace("/", "\\")
    words = context.emulator + [context.ctrl_c_run, demo_path, "--simulate", "--seconds", "100", "--period", "20",
                                "--csv", "samples.csv", "--plot", "run.svg", "--raw", "records.bin"]
    command = "".join(f" '{word}'" for word in words)
    try:
        status = subprocess.run(["script", "-qec", command, "/dev/null"], cwd=context.work, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=170).returncode
    except subprocess.TimeoutExpired:
        raise Failure("ctrl_c_run: no end within 170 s")
    with open(context.path("report.txt"), "rb") as file:
        report = file.read().decode("utf-8", "replace").replace("\r\n", "\n")
    with open(context.path("stderr.txt"), "rb") as file:
        err = file.read().decode("utf-8", "replace").replace("\r\n", "\n")
    print(f"ctrl_c_run: exit {status}\n--- report\n{report}--- the demo's standard error\n{err}---")
    fail_unless(status == 0, "ctrl_c_run could not press Ctrl-C on the demo's run")
    fail_unless(report == "before: code page 437, VT off\nduring: code page 437, VT off\nexit 0\n"
                          "after: code page 437, VT off\n", "the report is not the expected")
    for pattern in ("\ndemo: interrupted\n", "log: HostEnableSensor\\(1, 0\\)\n",
                    "\ndemo: the plot written to run.svg\n"):
        fail_unless(matches(err, pattern), f"standard error: no match for {pattern!r}")
    found = re.search("\ndemo: ([0-9]+) samples received in [^\n]*, ([0-9]+) records written to records.bin\n", err)
    fail_unless(found, "standard error lacks the summary")
    samples, records = int(found.group(1)), int(found.group(2))
    # Enable, period, the samples, disable, reattach, stop.
    fail_unless(records == samples + 5, f"{records} records written for {samples} samples, expected {samples + 5}")
    fail_unless(f"\ndemo: {samples} rows of samples written to samples.csv\n" in err,
                "standard error lacks the CSV's line")
    with open(context.path("samples.csv"), "rb") as file:
        rows = len(file.read().splitlines())
    size = os.path.getsize(context.path("records.bin"))
    fail_unless(rows == samples + 1 and size == records * 36,
                f"samples.csv has {rows} lines and records.bin {size} bytes, expected {samples + 1} and {records * 36}")
    with open(context.path("run.svg"), encoding="utf-8") as file:
        fail_unless(matches(file.read(), "</svg>\n\\Z"), "run.svg does not end with </svg>")


# ---- The table ----

def cases(context):
    """{case: its steps} for this build (context.windows: under Wine)."""
    access_denied = status_text("0x80070005", context)
    not_found = status_text("0x80070490", context)
    failed = status_text("0x80004005", context)
    scenario_names = ("denied-then-granted", "denied", "not-ready", "no-sensor", "leaves", "two-sensors",
                      "platform-fails")
    trace = "are the same file: the trace would be overwritten"
    same = "are the same file: one would overwrite the other"
    work_name = os.path.basename(context.work)
    # What output_replace's run that completes writes: every output, no temporary file left.
    completed = dict(err=["\ndemo: 3 rows of samples written to run.csv\n", ", 8 records written to run.bin\n",
                          "\ndemo: the plot written to "], size={"run.bin": 288}, no_files=["*.partial-*"])
    table = {
        "samples": [
            run("--simulate --samples 5 --period 20 --raw records.bin --verbose", exit=0, count={("out", SAMPLE): 5},
                err=["log: HostInit\\(\\)", "log: Found 1 sensors", "log: Minimum sample period is 16",
                     "log: HostEnableSensor\\(1, 1\\)", "log: HostSetSensorPeriod\\(1, 20\\)",
                     "log: HostEnableSensor\\(1, 0\\)", "demo: 5 samples received", "10 records written to records.bin",
                     BALANCED,
                     # The notes that explain the library's own names, each just before what it explains.
                     "\nhost: HostSetupAccelerometer: the library sets up the accelerometer as sensor 1 \\(its log: "
                     "HostSetupSensor\\)\nlog: HostSetupSensor\\(1, ",
                     "\nlog: Disabling sensor 1\nhost: the run ends: the host sends the receiver Reattach and "
                     "StopReceiver as it closes\ndemo: 5 samples received"],
                size={"records.bin": 360}, begins={"records.bin": bytes.fromhex("0100000081000000")},
                check=samples_order),
        ],
        # A time limit, not a count: the disable comes no earlier than 0.5 s into the run, with
        # samples meanwhile, never two closer than the sensor's minimum; the library asked for 50 ms.
        "seconds": [
            run("--simulate --seconds 0.5 --period 50 --orientation 2 --verbose", exit=0,
                at_least={("out", SAMPLE): 1}, err=[BALANCED, "simulator: [0-9]+ reports delivered at 50 ms,"],
                check=seconds_limit),
        ],
        # With a NUL and an escape typed, which the lines quote as escapes.
        "interactive": [
            run("--simulate --interactive --verbose",
                input=b"status\nperiod 40\norientation 1\njump\nperiod x\n\nx\0y\n\033[2J\ndisable\nstatus\nenable\n"
                      b"quit\n",
                exit=0,
                records=["receiver -> SetSensorPeriod     handle 1  period 40 ms\nreceiver -> DisableSensor       "
                         "handle 1\nreceiver -> EnableSensor        handle 1\n"],
                err=["host: display orientation 1\n",
                     # One line for a command it does not know, with the hint.
                     "\n> jump\nvexa-sensor-demo: unknown command 'jump'; try help\n> period x\n",
                     "\n> x\\\\0y\nvexa-sensor-demo: unknown command 'x\\\\0y'; try help\n> \\\\x1B\\[2J\n"
                     "vexa-sensor-demo: unknown command '\\\\x1B\\[2J'; try help\n",
                     "vexa-sensor-demo: 'period' takes a number",
                     # status: the sensor as the receiver asked it; the values once a sample has
                     # come, or none yet.
                     "\n> status\nstatus: sensor enabled, as the receiver asked last\n"
                     "status: (no sample yet|x [+-][0-9])",
                     "\n> disable\n(.*\n)?> status\nstatus: sensor disabled, as the receiver asked last\n",
                     "log: HostSetSensorPeriod\\(1, 40\\)", BALANCED]),
        ],
        # Each refusal is one line on standard error with where to look further, nothing else, and
        # exit 2; nothing runs.
        "bad_option": [
            refused("--simulate --bogus", "unknown option '--bogus'; try --help"),
            refused("--orientation 9", "--orientation takes 0, 1, 2 or 3, not '9'; try --help"),
            refused("--scenario bogus", "unknown scenario 'bogus'; try --scenario help"),
            refused("extra", "unexpected argument 'extra'; try --help"),
            refused("--simulate --real", "--simulate does not go with --real: one sensor source at a time; try --help"),
            refused("--real --samples 3 --simulate",
                    "--simulate does not go with --real: one sensor source at a time; try --help"),
            refused("--lines --live", "--lines does not go with --live: one view at a time; try --help"),
            refused("--csv - --raw -",
                    "--csv - does not go with --raw -: both would write to standard output; try --help"),
            refused("--list --samples 3",
                    "--samples does not go with --list, which sets no accelerometer up; try --help"),
            refused("--plot -", "--plot takes a file name; try --help"),
            refused("--csv=", "--csv takes a file name, or - for standard output; try --help"),
            # Past a year the clock's nanoseconds would overflow and the run end at once.
            refused("--seconds 1e10",
                    "--seconds takes a number of seconds above 0, up to 31536000 (a year), not '1e10'; try --help"),
            refused("--seconds=1e400",
                    "--seconds takes a number of seconds above 0, up to 31536000 (a year), not '1e400'; try --help"),
            refused("--samples 99999999999999999999",
                    "--samples takes a whole number above 0, not '99999999999999999999'; try --help"),
        ],
        "help": [
            run("--help", exit=0, out=["^Usage: vexa-sensor-demo \\[OPTION\\]\\.\\.\\."]),
            run("--version", exit=0, err_is="",
                out=["^vexa-sensor-demo [0-9]+\\.[0-9]+\\.[0-9]+\nlibrary: Vexa-Sensor-Native [0-9]+\\.[0-9]+\\.[0-9]+ "
                     "\\(vexa_sensor_native_version\\.h\\)\n\\Z"]),
            run("--scenario help", exit=0, out=[f"\n  {name} +[a-z]" for name in scenario_names]),
        ],
        # Without the simulation, the platform's service is asked: the stand-in has none, and Wine
        # none either, so HostInit says so in the log and the demo exits 1.
        "no_sensor_service": [
            run("--real --samples 1", exit=1,
                err=["log: Cannot create instance of SensorManager: ", "vexa-sensor-demo: HostInit failed"]),
        ],
        "no_library": [
            run("--library no-such-library.dll", exit=1, err=["vexa-sensor-demo: cannot load the library: "]),
        ],
        # One report a row, in order, the header line skipped; the trace's end is the run's.
        "replay": [
            copy_data("trace.csv"),
            run("--replay trace.csv --samples 4 --period 20 --verbose", exit=0, samples=TRACE_ROWS,
                err=["^demo: [^\n]* loaded; sensor: simulated, replaying trace.csv;",
                     "simulator: accelerometer 1 'Simulated Accelerometer': ready, minimum interval 16 ms; reports the "
                     "rows of trace.csv\n",
                     "log: Vendor: Vexa-Sensor-Native simulator, Model: Trace replay, 3 axes\n",
                     "demo: 4 samples received", delivered(4, "at 20 ms")]),
        ],
        "replay_loop": [
            copy_data("trace.csv"),
            run("--replay trace.csv --loop --samples 6 --period 20", exit=0, samples=TRACE_ROWS + TRACE_ROWS[:2],
                err=["reports the rows of trace.csv, over and over\n"]),
        ],
        # With a time column the row in force at the report's time: the first, from 150 ms the
        # second, never the third (at 60 s). How many of each depends on how long the setup took;
        # the twelfth report, at least 12 times the 16 ms minimum after the attach, has the second.
        "replay_timed": [
            copy_data("timed_trace.csv"),
            run("--replay timed_trace.csv --samples 12 --period 20 --verbose", exit=0, err=[BALANCED],
                check=row_in_force),
        ],
        # Refused before the library is set up: the simulator's one line naming the file and the
        # line, whole and ending with its line break. Only a regular file is read: a device never
        # ends, a FIFO without a writer would block its open. A NUL or an escape in a field is
        # quoted as an escape.
        "bad_trace": [make_bad_traces] + [
            run(["--replay", name], exit=1, out_is="", err_not=["log: HostInit"],
                err=[f"\nVexa-Sensor-Simulator: {re.escape(name)}:{problem}[^\n]*\n"], check=one_line_naming(name))
            for name, problem in (("bad.csv", "3: 2 fields"), ("missing.csv", "1: cannot open the file: "),
                                  ("zero-byte.csv", "2: field 3, '3\\\\0', is not a number"),
                                  ("escape.csv", "1: field 3, '\\\\x1B.2J', is not a number"),
                                  ("large.csv", "1: larger than a trace may be \\(1073741824 bytes\\)"),
                                  ("/dev/zero", "1: cannot read the file: not a regular file"),
                                  ("fifo.csv", "1: cannot read the file: not a regular file"))],
        "scenario_denied_then_granted": [
            run("--scenario denied-then-granted --samples 3 --period 20 --verbose", exit=0, count={("out", SAMPLE): 3},
                err=["access denied until the user grants it",
                     "log: Trying to configure sensor 'Simulated Accelerometer'\n",
                     "log: Minimum sample period is 16\n", "simulator: 1 permission request for accelerometer 1\n",
                     BALANCED]),
        ],
        "scenario_denied": [
            run("--scenario denied --verbose", exit=1, out_is="",
                err=[f"log: Cannot request sensor permissions: {access_denied}\nlog: No suitable sensor found\n",
                     SETUP_FAILED, "simulator: 1 permission request for accelerometer 1\n",
                     "simulator: 0 reports delivered, no interval set, sink detached; " + SETUP_BALANCED,
                     SETUP_BALANCE_SENTENCE]),
        ],
        "scenario_not_ready": [
            run("--scenario not-ready", exit=1,
                err=["log: Sensor is not ready for use: 1\nlog: No suitable sensor found\n", SETUP_FAILED,
                     SETUP_BALANCE_SENTENCE]),
            run("--scenario not-ready --verbose", exit=1, err=[SETUP_BALANCED]),
        ],
        "scenario_no_sensor": [
            run("--scenario no-sensor --verbose", exit=1,
                err=["simulator: no accelerometer\n", f"log: Cannot get sensor collection: {not_found}\n", SETUP_FAILED,
                     "simulator: " + SETUP_BALANCED]),
        ],
        # The sensor leaves after its third sample; the run ends there, and the demo closes as usual.
        "scenario_leaves": [
            run("--scenario leaves --period 20 --verbose", exit=0, at_least={("out", SAMPLE): 3}, records=[CLOSING],
                err=["simulator: accelerometer 1 leaves\n", "log: Sensor 1 has disappeared\n", BALANCED]),
        ],
        "scenario_two_sensors": [
            run("--scenario two-sensors --samples 3 --period 20 --verbose", exit=0, count={("out", SAMPLE): 3},
                err=["log: Found 2 sensors\nlog: Trying to configure sensor 'Unavailable Accelerometer'\n[^\n]*\nlog: "
                     "Sensor is not ready for use: 1\nlog: Trying to configure sensor 'Simulated Accelerometer'\n",
                     delivered(3, "at 20 ms")]),
        ],
        # The enable fails, so nothing is delivered; the run still completes.
        "scenario_platform_fails": [
            run("--scenario platform-fails --seconds 0.3 --period 20 --verbose", exit=0,
                err=["simulator: the next ISensor::SetEventSink fails with 0x80004005\n",
                     f"log: Enabling sensor 1, handler [0-9A-Fa-fx]+\nlog: Cannot enable sensor: {failed}\n",
                     "demo: 0 samples received",
                     delivered(0, "at 20 ms")]),
        ],
        # The closing lines agree with the records' stamps (summary_agrees). The balance is one
        # sentence; its counts come with --verbose only.
        "summary": [
            run("--simulate --samples 10 --period 20", exit=0, err_not=["alive: "], check=summary_agrees),
            # A period below the sensor's minimum: the summary says the minimum applies.
            run("--simulate --samples 5 --period 5", exit=0,
                err=["\n  asked     5 ms; [0-9]+\\.[0-9] ms on average since, (not )?within 10 % of it; below the "
                     "sensor's minimum, 16 ms, which applies instead\n"]),
            run("--simulate --samples 1 --period 20 --verbose", exit=0,
                err=["\ndemo: 1 sample received in [^\n]*\n  rate      - \\(fewer than two samples\\)\n", BALANCED,
                     BALANCE_SENTENCE]),
        ],
        # Every sample received as a row, to a file or to standard output, with the records then on
        # standard error; the file is a trace the simulator takes back.
        "csv": [
            run("--simulate --samples 8 --period 20 --csv samples.csv", exit=0, count={("out", SAMPLE): 8},
                err=["demo: 8 rows of samples written to samples.csv\n"],
                check=csv_file_is_samples),
            run("--replay samples.csv --samples 3 --period 20", exit=0),
            run("--simulate --samples 5 --period 20 --csv -", exit=0, count={("err", SAMPLE): 5},
                err=["demo: 5 rows of samples written to standard output\n"], check=csv_rows("-", 5)),
        ],
        # --raw - puts the records on standard output, bytes as they are (no line ends made of them
        # on Windows), and the record lines on standard error.
        "raw_stdout": [
            run("--simulate --samples 3 --period 20 --raw -", stdout_file="stdout.bin", exit=0,
                size={"stdout.bin": 288}, begins={"stdout.bin": bytes.fromhex("0100000081000000")},
                count={("err", SAMPLE): 3}, err=["8 records written to standard output\n"]),
        ],
        # Any name takes the SVG, with a note where it does not end in .svg; none where it does.
        "plot": [
            run("--simulate --samples 25 --period 20 --plot run.svg", exit=0, check=plot_parts(25),
                err=["demo: the plot written to run.svg\n"], err_not=["whatever the name"]),
            run("--simulate --samples 3 --period 20 --plot run.png", exit=0, check=svg_in("run.png"),
                err=["\ndemo: --plot writes an SVG picture, whatever the name: run.png will hold SVG\n"]),
        ],
        # A second of gravity (50 samples, never closer than 20 ms) as headless Chromium draws it.
        "plot_render": [
            run("--simulate --samples 50 --period 20 --plot run.svg", exit=0, check=plot_renders),
        ],
        # The accelerometers on offer, read through the Sensor API with none set up: the library is
        # not even loaded, and every object the listing was handed is given back.
        "list": [
            run("--list --simulate --verbose", exit=0,
                out_is="1 accelerometer:\n"
                       "  #  name                     vendor                        model                 state  "
                       f"minimum interval\n  1  Simulated Accelerometer  {MODEL}  ready  16 ms\n",
                err=["alive: managers 0, collections 0, sensors 0, value sets 0, reports 0, class objects 0\n"],
                err_not=["log: |loaded"]),
        ],
        # Each scenario's accelerometers, all of them, as the service offers them.
        "list_scenarios": [copy_data("trace.csv")] + [
            run(["--list"] + arguments.split(), exit=0, out_is="\n".join(lines) + "\n") for arguments, lines in (
                ("--scenario two-sensors", [
                    "2 accelerometers:",
                    "  #  name                       vendor                        model                 "
                    "state          minimum interval",
                    f"  1  Unavailable Accelerometer  {MODEL}  not available  16 ms",
                    f"  2  Simulated Accelerometer    {MODEL}  ready          16 ms"]),
                ("--scenario denied", [
                    "1 accelerometer:",
                    "  #  name                     vendor                        model                 state          "
                    "minimum interval",
                    f"  1  Simulated Accelerometer  {MODEL}  access denied  16 ms"]),
                ("--scenario no-sensor", ["no accelerometer: the sensor service offers none"]),
                ("--replay trace.csv", [
                    "1 accelerometer:",
                    "  #  name                     vendor                        model                 state  "
                    "minimum interval",
                    "  1  Simulated Accelerometer  Vexa-Sensor-Native simulator  Trace replay, 3 axes  ready  "
                    "16 ms"]))],
        # The platform's service: none on the Linux stand-in, none under Wine; one line says so.
        "list_no_service": [
            run("--list --real", exit=0,
                out=["^no accelerometer: the platform has no sensor service here "
                     "\\(CoCreateInstance\\(SensorManager\\) "
                     "answered 0x[0-9A-F]+\\)\n\\Z"]),
        ],
        # The console takes the command after `wait` that much later, samples flowing meanwhile; the
        # end of input does not end a run that --seconds still runs.
        "wait": [
            run("--simulate --interactive --seconds 1.2 --period 20", input=b"wait 400\nperiod 40\n", exit=0,
                err=["\n> wait 400\n> period 40\n", "log: HostSetSensorPeriod\\(1, 40\\)"], check=wait_then_period),
        ],
        # Piped requests: with --samples the run goes on after the end of input until they have all
        # come, unless the input disabled the sensor first; without a limit the end of input ends it
        # at once.
        "piped_input": [
            run("--simulate --interactive --samples 20 --period 50", input=b"period 30\n", exit=0,
                count={("out", SAMPLE): 20}, out=["receiver -> SetSensorPeriod     handle 1  period 30 ms\n"],
                err=["log: HostSetSensorPeriod\\(1, 30\\)", "demo: 20 samples received", "\n  asked     30 ms; "]),
            run("--simulate --interactive --samples 1000", input=b"disable\n", exit=0,
                err=["demo: the input has ended with the sensor disabled: no more samples can come"]),
            run("--simulate --interactive --period 50", input=b"period 30\n", exit=0, check=ends_soon),
        ],
        # A run that waits for --samples ends when no more can come, with a line saying why and the
        # summary, exit 1 when fewer came: a trace's end (with or without a time column), the sensor
        # leaving, an enable that failed. Without --samples the sensor's leave ends the run all the
        # same, and it completed.
        "source_ends": [
            write_files({"one.csv": "0.25,0,1\n", "timed.csv": "time_ms,x,y,z\n0,0.25,0,1\n100,0.5,0,1\n"})] + [
            run(arguments + " --period 20", input=b"period 20\n", exit=1, records=[CLOSING],
                err=[f"\ndemo: {line}\n", "\ndemo: [0-9]+ samples? received in "]) for arguments, line in (
                ("--replay one.csv --samples 3", "the trace has ended: 1 of 3 samples received"),
                ("--replay timed.csv --samples 1000", "the trace has ended: [0-9]+ of 1000 samples received"),
                ("--replay one.csv --samples 3 --seconds 60", "the trace has ended: 1 of 3 samples received"),
                ("--replay one.csv --samples 3 --interactive", "the trace has ended: 1 of 3 samples received"),
                ("--scenario leaves --samples 10", "the sensor has left: 3 of 10 samples received"),
                ("--scenario platform-fails --samples 3",
                 "the sensor could not be enabled: 0 of 3 samples received"))] + [
            run("--scenario leaves --period 20", exit=0,
                err=["\ndemo: the sensor has left: [0-9]+ samples? received\n"]),
        ],
        # An output that is the trace or another output, after links, is a bad command line: one
        # line naming both, exit 2, and nothing opened for writing. Windows names files without
        # regard to case. Where standard output already goes is an output too (where the system
        # tells: under Wine a handle inherited from a Unix file does not).
        "file_collisions": [make_collisions] + [refused(arguments, line + REFUSAL_ENDING) for arguments, line in [
            ("--replay t.csv --csv t.csv", f"--csv t.csv and --replay t.csv {trace}"),
            ("--replay t.csv --plot ./t.csv", f"--plot ./t.csv and --replay t.csv {trace}"),
            ("--replay t.csv --raw hard.csv", f"--raw hard.csv and --replay t.csv {trace}"),
            ("--replay ./t.csv --csv - --raw t.csv", f"--raw t.csv and --replay ./t.csv {trace}"),
            ("--csv run.csv --plot run.csv", f"--csv run.csv and --plot run.csv {same}"),
            ("--csv new.csv --raw ./new.csv", f"--csv new.csv and --raw ./new.csv {same}"),
            (f"--plot new.svg --raw ../{work_name}/new.svg", f"--plot new.svg and --raw ../{work_name}/new.svg {same}"),
        ] + ([
            ("--replay t.csv --csv T.CSV", f"--csv T.CSV and --replay t.csv {trace}"),
            ("--csv New.csv --plot new.CSV", f"--csv New.csv and --plot new.CSV {same}"),
        ] if context.windows else [
            ("--replay link.csv --plot t.csv", f"--plot t.csv and --replay link.csv {trace}"),
        ])] + ([] if context.windows else [
            run("--simulate --csv records.txt", stdout_file="records.txt", exit=2,
                err=["^vexa-sensor-demo: --csv records.txt is the file standard output goes to: one would overwrite "
                     "the other; try --help\n\\Z"]),
        ]) + [files_left("a refused command line", file_is={"t.csv": "0.25,0,1\n", "run.csv": "earlier\n"},
                         no_files=["new.*", "*.partial-*"])],
        # An output is put in place only once the run is complete: a run that fails (the trace ends
        # short; standard output fails) leaves an earlier file as it was and no half-written one,
        # and no temporary file either. A run that completes replaces them, and the permissions of
        # one it replaces stay; through a link the file it leads to is replaced.
        "output_replace": [write_files({"one.csv": "0.25,0,1\n", "run.csv": "earlier\n", "run.svg": "earlier\n",
                                        "run.bin": "earlier\n"})] + [
            run(failing + " --period 20 --csv run.csv --plot run.svg --raw run.bin", exit=1, no_files=["*.partial-*"],
                file_is={name: "earlier\n" for name in ("run.csv", "run.svg", "run.bin")},
                err=[f"\ndemo: {name} not written: the run did not complete\n"
                     for name in ("run.csv", "run.svg", "run.bin")],
                **extra) for failing, extra in (("--replay one.csv --samples 3", {}),
                                                ("--simulate --samples 200 --lines",
                                                 {"stdout_file": "/dev/full"}))] + ([
            run("--simulate --samples 3 --period 20 --csv run.csv --plot run.svg --raw run.bin", exit=0,
                file_matches={"run.csv": "^time_ms,x_g,y_g,z_g\n"}, **completed)
        ] if context.windows else [
            keep_mode_through_link,
            run("--simulate --samples 3 --period 20 --csv run.csv --plot link.svg --raw run.bin", exit=0,
                file_matches={"run.csv": "^time_ms,x_g,y_g,z_g\n", "real.svg": "^<\\?xml"}, check=link_and_mode_kept,
                **completed)
        ]),
        # A write that fails, the last flush's included, ends the run with one line naming the
        # output and the system's reason, exit 1; records are never reported written when they were
        # lost. The failure ends the run long before the 200 samples of 4 s (the plot, written at
        # the end, has 5): at the first flush that failed (a line's; for a file, its first 4 KiB's).
        # A pipe whose reader has gone ends the run quietly, exit 1.
        "output_failures": [
            run(f"--simulate --samples {5 if 'plot' in arguments else 200} --period 20 {arguments}", exit=1,
                count={("err", "vexa-sensor-demo: [^\n]*\n"): 1},
                err=[f"\nvexa-sensor-demo: cannot write {name}: No space left on device\n"],
                err_not=["written to", "\ndemo: 200 samples received"],
                **({"stdout_file": "/dev/full"} if name == "standard output" else {}))
            for arguments, name in (("--lines", "standard output"), ("--raw /dev/full", "/dev/full"),
                                    ("--csv /dev/full", "/dev/full"), ("--plot /dev/full", "/dev/full"),
                                    ("--csv -", "standard output"), ("--raw -", "standard output"))] + [
            run("--simulate --lines --samples 200 --period 20", pipe=["head", "-1"], exit=1,
                out=[f"^{STAMP}receiver -> EnableSensor        handle 1\r?\n\\Z"],
                err_not=["vexa-sensor-demo: ", "\ndemo: 200 samples received"]),
        ],
    }
    if context.windows:
        # A DLL of the library's name in the current directory, the library absent beside a copy
        # of the demo: the demo does not look there, whether the name is its default or given by
        # --library, and fails with its usual line; the planted DLL's DllMain, which leaves a
        # marker, never runs. A path that --library gives, relative to the current directory or
        # absolute, is loaded: the marker shows that the planted DLL would be seen.
        not_found_beside = ('LoadLibraryExW\\("Vexa-Sensor-Native.dll"\\) beside the demo and in System32 failed '
                            'with error 126')
        lacks = " lacks the exports HostEnableSensor, HostInit, "
        absolute = f"Z:{context.work}/cwd/Vexa-Sensor-Native.dll"
        table["planted_library"] = [plant_library] + [step for row in (
            ("--simulate --samples 1", not_found_beside, "absent"),
            ("--library Vexa-Sensor-Native.dll", not_found_beside, "absent"),
            (["--simulate", "--samples", "1", "--library", ".\\Vexa-Sensor-Native.dll"],
             "\\.\\\\Vexa-Sensor-Native.dll" + lacks, "loaded"),
            (["--simulate", "--samples", "1", "--library", absolute], re.escape(absolute) + lacks, "loaded"),
        ) for step in planted_row(context, *row)]
        # Ctrl-C on the demo's console ends the run as quit does: the closing records, the summary,
        # every row of the CSV, the plot and the raw records written, exit 0, and the console's VT
        # mode and code page as they were: that console takes the VT mode but shows the sequences
        # as text, so the demo leaves the mode and the code page as they are and prints lines.
        table["ctrl_c"] = [ctrl_c_run]
    return table
