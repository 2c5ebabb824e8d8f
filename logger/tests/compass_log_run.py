#!/usr/bin/env python3
"""compass-log as a technician runs it: against compass-sim over a
pseudo-terminal, read back with Python's own csv and json readers, and
against a real Mosquitto broker on a free port of 127.0.0.1.

The programs come from the environment: COMPASS_LOG, COMPASS_SIM. Run one
case with `compass_log_run.py Rows.test_rows_equal_what_was_sent`.
"""

import csv
import ctypes
import datetime
import io
import json
import os
import pwd
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

LOG = os.environ.get("COMPASS_LOG", "compass-log")
SIM = os.environ.get("COMPASS_SIM", "compass-sim")
MOSQUITTO = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
MOSQUITTO_SUB = shutil.which("mosquitto_sub") or "/usr/bin/mosquitto_sub"

# Generous guards against a hang; nothing here waits for a time to pass.
PATIENCE = 60.0


def wait_until(condition, what, limit=PATIENCE):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.02)
    raise AssertionError("gave up waiting for " + what)


def read_text(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


# The wire formats, written out once more on their own: what the rows must say
# about the bytes the simulator sent.
def signed16(hi, lo):
    value = hi * 256 + lo
    return value - 65536 if hi >= 128 else value


# The rows carry each value at the module's resolution: the heading in
# hundredths, tilts to 3 decimals, fields to 5.
def tilt(hi, lo):
    return round(signed16(hi, lo) / 3141.59 * 180, 3)


def field(hi, lo):
    return round(signed16(hi, lo) / 65536 * 5, 5)


def signed8(b):
    return b - 256 if b >= 128 else b


def expected_fields(protocol, frame):
    b = frame
    if protocol == 25:
        status = b[1]
        fields = {
            "status": status,
            "address": b[3] if status != 171 else None,
            "heading": (b[21] * 256 + b[22]) / 100,
            "tilt_x": tilt(b[9], b[10]),
            "tilt_y": tilt(b[11], b[12]),
            "temperature": signed8(b[23]),
            "field_x": field(b[13], b[14]),
            "field_y": field(b[15], b[16]),
            "field_z": field(b[17], b[18]),
            "cal_frame_count": b[2] * 256 + b[3] if status == 171 else None,
            "cal_score": b[4] * 256 + b[5] if status == 171 else None,
        }
        return fields
    return {
        "heading": (b[16] * 256 + b[17]) / 100,
        "tilt_r": tilt(b[6], b[7]),
        "tilt_p": tilt(b[8], b[9]),
        "temperature": signed8(b[18]),
        "field_x": field(b[10], b[11]),
        "field_y": field(b[12], b[13]),
        "field_z": field(b[14], b[15]),
    }


def frame25(heading=0, tilt_x=0, tilt_y=0, address=1, status=0, cal=None):
    """A frame of protocol 25 with its checksum: raw heading hundredths, raw
    tilt counts; with `cal` (count, score) a soft-iron result (status 171)."""
    b = [0] * 25
    b[0] = 0xAA
    b[1] = status if cal is None else 171
    b[3] = address
    if cal is not None:
        b[2], b[3], b[4], b[5] = cal[0] >> 8, cal[0] & 255, cal[1] >> 8, cal[1] & 255
    for at, value in ((9, tilt_x), (11, tilt_y), (21, heading)):
        b[at], b[at + 1] = (value >> 8) & 255, value & 255
    checksum = 0
    for byte in b[:24]:
        checksum ^= byte
    b[24] = checksum
    return b


def frame20(heading=0, tilt_r=0, tilt_p=0):
    """A frame of protocol 20 (no checksum)."""
    b = [0] * 20
    for at, value in ((6, tilt_r), (8, tilt_p), (16, heading)):
        b[at], b[at + 1] = (value >> 8) & 255, value & 255
    return b


def write_raw(path, protocol, frames, apart_us=100000):
    """A raw file that plays `frames` one read each, `apart_us` apart."""
    with open(path, "w") as f:
        f.write("compass-raw 1\n# protocol: %d\n" % protocol)
        for i, frame in enumerate(frames):
            f.write("%d%s\n" % ((i + 1) * apart_us, "".join(" %02X" % b for b in frame)))


COLUMNS = {
    25: ["time", "seq", "status", "address", "heading", "tilt_x", "tilt_y", "temperature",
         "field_x", "field_y", "field_z", "cal_frame_count", "cal_score"],
    20: ["time", "seq", "heading", "tilt_r", "tilt_p", "temperature", "field_x", "field_y",
         "field_z"],
}
INTEGER_FIELDS = {"seq", "status", "address", "temperature", "cal_frame_count", "cal_score",
                  "length"}
TIME = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$")


def typed_csv_row(row):
    """A CSV row's cells as the values they stand for; empty cells as None."""
    typed = {}
    for key, text in row.items():
        if text == "":
            typed[key] = None
        elif key in ("time", "error"):
            typed[key] = text
        elif key in INTEGER_FIELDS:
            typed[key] = int(text)
        else:
            typed[key] = float(text)
    return typed


def parse_rows(text, form):
    """The rows of an output, through the standard readers."""
    if form == "csv":
        reader = csv.DictReader(io.StringIO(text, newline=""))
        rows = [typed_csv_row(row) for row in reader]
        return reader.fieldnames, rows
    rows = []
    for line in text.splitlines():
        rows.append(json.loads(line))
    return None, rows


def sent_log(path):
    """Every frame the simulator sent, as (list of byte values, how it went out)."""
    sent = []
    for line in read_text(path).splitlines():
        hex_bytes, _, how = line.partition(" | ")
        sent.append(([int(h, 16) for h in hex_bytes.split()], how))
    return sent


def raw_reads(path):
    """The reads of a raw file, in order, as lists of byte values."""
    return [[int(h, 16) for h in line.split()[1:]] for line in read_text(path).splitlines()
            if line[:1].isdigit()]


def sent_frames(path):
    """The frames the simulator says it sent whole, as lists of byte values."""
    return [frame for frame, how in sent_log(path) if how == "whole"]


def summary_counts(stderr):
    """The counts of compass-log's summary line."""
    match = re.search(r"(\d+) frames accepted, (\d+) reads rejected \((\d+) wrong length, "
                      r"(\d+) bad checksum\), (\d+) rows (?:in .+|on standard output) in \d+ s",
                      stderr)
    if not match:
        raise AssertionError("no summary in: " + stderr)
    keys = ("accepted", "rejected", "length", "checksum", "rows")
    counts = dict(zip(keys, map(int, match.groups())))
    mqtt = re.search(r"MQTT: (\d+) published, (\d+) dropped, (\d+) stalls", stderr)
    if mqtt:
        counts["published"], counts["dropped"], counts["stalls"] = map(int, mqtt.groups())
    left_out = re.search(r"; (\d+) implausible frames", stderr)
    counts["implausible"] = int(left_out.group(1)) if left_out else 0
    other = re.search(r"; (\d+) frames of another address", stderr)
    counts["other_address"] = int(other.group(1)) if other else 0
    gaps = re.search(r"the port was away (\d+) times", stderr)
    if gaps:
        counts["gaps"] = int(gaps.group(1))
    return counts


class Opens:
    """Counts the opens of a device node from now on, by inotify: each open of
    a USB adapter raises its modem lines, and some boards reset on that. The
    closes are watched too, since inotify folds an event into the same one
    just before it: two opens one after the other, each closed before the
    next, count two (two that overlap would count one)."""

    IN_OPEN = 0x20
    IN_CLOSE = 0x08 | 0x10  # after a write, after none

    def __init__(self, path):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, os.fsencode(path), self.IN_OPEN | self.IN_CLOSE) < 0:
            error = ctypes.get_errno()
            os.close(self.fd)
            raise OSError(error, "inotify_add_watch " + path)

    def count(self):
        """The opens so far; the events are queued as each open is done."""
        opens = 0
        while True:
            try:
                events = os.read(self.fd, 65536)
            except BlockingIOError:
                return opens
            at = 0
            while at < len(events):
                _, mask, _, length = struct.unpack_from("iIII", events, at)
                at += 16 + length
                opens += 1 if mask & self.IN_OPEN else 0

    def close(self):
        os.close(self.fd)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Folder:
    """A folder of its own for one test: the ports folder and every file."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="compass-log-")
        os.chmod(self.path, 0o755)
        self.ports = os.path.join(self.path, "ports")
        os.mkdir(self.ports)
        os.chmod(self.ports, 0o755)

    def file(self, name):
        return os.path.join(self.path, name)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Process:
    """A program of the test, its output kept in files (no pipe can fill)."""

    def __init__(self, folder, name, argv, env=None, user=None):
        self.out_path = folder.file(name + ".out")
        self.err_path = folder.file(name + ".err")
        self.out = open(self.out_path, "wb")
        self.err = open(self.err_path, "wb")
        kwargs = {}
        if user is not None:
            # The build folder may lie where the user cannot reach (a home
            # folder, a private checkout): the user runs a copy in the folder.
            copy = folder.file(os.path.basename(argv[0]))
            shutil.copy2(argv[0], copy)
            os.chmod(copy, 0o755)
            argv = [copy, *argv[1:]]
            kwargs["user"] = user
            kwargs["group"] = pwd.getpwnam(user).pw_gid
            kwargs["extra_groups"] = []
        self.process = subprocess.Popen(argv, stdout=self.out, stderr=self.err,
                                        stdin=subprocess.DEVNULL, env=env, **kwargs)

    def stdout(self):
        return read_text(self.out_path)

    def stderr(self):
        return read_text(self.err_path)

    def running(self):
        return self.process.poll() is None

    def wait(self, limit=PATIENCE):
        try:
            return self.process.wait(limit)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("did not end by itself: " + self.stderr())

    def end(self, sig=signal.SIGTERM):
        if self.running():
            self.process.send_signal(sig)
        return self.wait()

    def close(self):
        if self.running():
            self.process.kill()
            self.process.wait()
        self.out.close()
        self.err.close()


class Case(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()
        self.processes = []
        self.env = dict(os.environ, COMPASS_PORTS=self.folder.ports)
        self.ports_used = 0

    def next_port(self):
        """A port number no simulator of this test has had."""
        self.ports_used += 1
        return 10 + self.ports_used

    def tearDown(self):
        for p in reversed(self.processes):
            p.close()
        if any(error for _, error in getattr(self._outcome, "errors", []) if error) or \
                not self._outcome.success:
            for p in self.processes:
                sys.stderr.write("--- %s\n%s" % (p.err_path, p.stderr()))
        self.folder.remove()

    def start(self, name, argv, env=None, user=None):
        p = Process(self.folder, name, argv, env or self.env, user)
        self.processes.append(p)
        return p

    def simulator(self, *options, port=1, name="sim"):
        """compass-sim linked as comN, once it says so."""
        sim = self.start(name, [SIM, "--ports-folder", self.folder.ports, "--port", str(port),
                                *options])
        wait_until(lambda: ", linked as " in sim.stderr() or not sim.running(),
                   "the simulator's line")
        self.assertTrue(sim.running(), sim.stderr())
        return sim

    def log(self, *options, name="log", env=None, user=None):
        return self.start(name, [LOG, *options], env=env, user=user)

    def run_log(self, *options, name="log", env=None, user=None):
        p = self.log(*options, name=name, env=env, user=user)
        status = p.wait()
        return status, p.stdout(), p.stderr()

    def relink(self, port, target):
        """The port's entry, swapped in one step to lead to `target`."""
        link = os.path.join(self.folder.ports, "com%d" % port)
        swap = link + ".swap"
        os.symlink(target, swap)
        os.rename(swap, link)

    def assert_rows_match(self, protocol, rows, frames, from_first=True):
        """Each row holds, field by field, a frame the simulator sent, in the
        order sent. The kernel promises no read's bounds: on a busy machine a
        frame may come in two reads, or two frames in one, and such a read is
        rejected. Every read counts in seq, so a frame sent and missing from
        the rows is a gap in seq, and a gap in seq a frame missing; with
        `from_first` that holds from the first frame sent on, otherwise from
        the first row on (frames before it may have gone to a rate search)."""
        fields = [expected_fields(protocol, frame) for frame in frames]
        at = 0
        previous_seq = 0 if from_first else None
        previous_time = None
        for i, row in enumerate(rows):
            self.assertRegex(row["time"], TIME)
            moment = datetime.datetime.fromisoformat(row["time"])
            if previous_time is not None:
                self.assertGreaterEqual(moment, previous_time, "rows keep the order of arrival")
            previous_time = moment
            start = at
            while at < len(fields) and {k: row.get(k) for k in fields[at]} != fields[at]:
                at += 1
            self.assertLess(at, len(fields), "row %d is no frame sent after row %d: %s"
                            % (i + 1, i, row))
            if previous_seq is not None:
                missing = at - start
                rejected = row["seq"] - previous_seq - 1
                self.assertGreaterEqual(rejected, 0, "row %d: seq goes back" % (i + 1))
                self.assertEqual(missing > 0, rejected > 0,
                                 "row %d: %d frames sent since row %d, %d reads in between"
                                 % (i + 1, missing, i, rejected))
            previous_seq = row["seq"]
            at += 1

    def comma_locale_env(self):
        """The environment with a locale whose decimal point is a comma."""
        locales = self.folder.file("locales")
        os.mkdir(locales)
        made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                               os.path.join(locales, "de_DE.UTF-8")],
                              capture_output=True, text=True)
        # localedef warns about details of the source files and still makes the locale.
        self.assertTrue(os.path.isdir(os.path.join(locales, "de_DE.UTF-8")), made.stderr)
        return dict(self.env, LOCPATH=locales, LC_ALL="de_DE.UTF-8", LANG="de_DE.UTF-8")


class Rows(Case):
    def test_rows_equal_what_was_sent(self):
        """Both protocols, both formats, under a locale with a decimal comma."""
        env = self.comma_locale_env()
        for protocol in (25, 20):
            for form in ("csv", "jsonl"):
                with self.subTest(protocol=protocol, form=form):
                    port = self.next_port()
                    sent = self.folder.file("sent-%d-%s" % (protocol, form))
                    output = self.folder.file("rows-%d.%s" % (protocol, form))
                    self.simulator("--protocol", str(protocol), "--pace", "frame", "--fps", "20",
                                   "--sent", sent, port=port, name="sim%d%s" % (protocol, form))
                    status, stdout, stderr = self.run_log(
                        "--port", str(port), "--protocol", str(protocol), "--format", form,
                        "--frames", "25", "--output", output, env=env,
                        name="log%d%s" % (protocol, form))
                    self.assertEqual(status, 0, stderr)
                    self.assertEqual(stdout, "")
                    header, rows = parse_rows(read_text(output), form)
                    if form == "csv":
                        self.assertEqual(header, COLUMNS[protocol])
                    self.assertEqual(len(rows), 25)
                    self.assert_rows_match(protocol, rows, sent_frames(sent))
                    self.assertEqual(summary_counts(stderr)["rows"], 25)

    def test_standard_output_and_start_commands(self):
        sim = self.simulator("--pace", "frame", "--fps", "20", "--address", "7")
        status, stdout, stderr = self.run_log("--address", "7", "--rate", "3", "--continuous",
                                              "--frames", "4")
        self.assertEqual(status, 0, stderr)
        header, rows = parse_rows(stdout, "csv")
        self.assertEqual(len(rows), 4)
        self.assertTrue(all(row["address"] == 7 for row in rows))
        # The commands went through the consoles' encoder, in order.
        wait_until(lambda: "ContinuousOutput" in sim.stdout(), "the simulator's report")
        self.assertEqual(sim.stdout().splitlines(),
                         ["AA AA 04 07 03 00 | ok Rate3: 5 frames a second",
                          "AA AA 04 07 A4 A7 | ok ContinuousOutput: 5 frames a second"])

    def test_device_by_its_path(self):
        """--device opens the device itself, by any of its names, and names it in the raw file."""
        sent = self.folder.file("sent")
        sim = self.simulator("--pace", "frame", "--fps", "20", "--sent", sent)
        device = re.search(r" on (/dev/pts/\d+),", sim.stderr()).group(1)
        alias = self.folder.file("bench-line")
        os.symlink(device, alias)
        raw = self.folder.file("run.raw")
        opens = Opens(device)
        self.addCleanup(opens.close)
        status, stdout, stderr = self.run_log("--device", alias, "--frames", "3", "--raw", raw)
        self.assertEqual(status, 0, stderr)
        # The port's own open is the only one: a look at the device before it
        # would reset a board that resets on its modem lines.
        self.assertEqual(opens.count(), 1)
        _, rows = parse_rows(stdout, "csv")
        self.assertEqual(len(rows), 3)
        # The simulator sends while a console holds the line, and the one
        # open read all it sent (a look before it would have had the first).
        self.assert_rows_match(25, rows, sent_frames(sent), from_first=True)
        self.assertIn("# device: %s\n" % alias, read_text(raw))

    def test_legacy_commands_are_single_bytes(self):
        sim = self.simulator("--protocol", "20", "--pace", "frame", "--fps", "20")
        status, _, stderr = self.run_log("--protocol", "20", "--single", "--rate", "5",
                                         "--frames", "1")
        self.assertEqual(status, 0, stderr)
        wait_until(lambda: "SingleOutput" in sim.stdout(), "the simulator's report")
        self.assertEqual([line.split(" | ")[0] for line in sim.stdout().splitlines()],
                         ["05", "A2"])

    def test_error_rows(self):
        """Damaged frames give rows of their kind and length, between the good ones."""
        sent = self.folder.file("sent")
        self.simulator("--pace", "frame", "--fps", "20", "--bad-checksum", "0.2", "--split",
                       "0.2", "--seed", "4", "--sent", sent)
        output, raw = self.folder.file("rows.jsonl"), self.folder.file("run.raw")
        status, _, stderr = self.run_log("--errors", "--format", "jsonl", "--frames", "30",
                                         "--output", output, "--raw", raw)
        self.assertEqual(status, 0, stderr)
        _, rows = parse_rows(read_text(output), "jsonl")
        errors = [row for row in rows if "error" in row]
        frames = [row for row in rows if "error" not in row]
        self.assertEqual(len(frames), 30)
        kinds = {(row["error"], row["length"]) for row in errors}
        self.assertIn(("checksum", 25), kinds)
        self.assertTrue(any(kind == "length" and length < 25 for kind, length in kinds), kinds)
        self.assertEqual([row["seq"] for row in rows], list(range(1, len(rows) + 1)))
        counts = summary_counts(stderr)
        self.assertEqual(counts["rows"], len(rows))
        self.assertEqual(counts["rejected"], len(errors))
        # Every read is a row, the error rows of the length read.
        reads = raw_reads(raw)
        self.assertEqual(len(reads), len(rows))
        for row in errors:
            self.assertEqual(row["length"], len(reads[row["seq"] - 1]), row)
        # Each frame the simulator sent whole is a good row, in order. A reader
        # held up on a busy machine may take both halves of a split frame at
        # once, which makes a good row too; or a frame together with the one
        # before or after it, which makes a longer read, rejected. Nothing else.
        taken_together = [bytes(reads[row["seq"] - 1]) for row in errors
                          if row["length"] > 25]
        sent_in_order = [(f, how) for f, how in sent_log(sent) if how in ("whole", "split")]
        at = 0
        for row in frames:
            while at < len(sent_in_order):
                frame, how = sent_in_order[at]
                at += 1
                if all(row.get(k) == v for k, v in expected_fields(25, frame).items()):
                    break
                if how == "whole":
                    self.assertTrue(any(bytes(frame) in read for read in taken_together),
                                    "a frame sent whole has no row: %s" % frame)
            else:
                self.fail("a good row that was not sent: %s" % row)


def plausible(row):
    """Whether a row's reading is one a module can send."""
    tilts = [row[k] for k in ("tilt_x", "tilt_y", "tilt_r", "tilt_p") if row.get(k) is not None]
    # A tilt count beyond 3142 is more than 180.0° by at least 0.03°.
    return 0 <= row["heading"] < 360 and all(abs(t) <= 180.02 for t in tilts)


class Trust(Case):
    """Frames that pass the length and the checksum at a wrong rate are no readings."""

    def test_a_wrong_rate_writes_no_implausible_row(self):
        """The simulator at 9600, the logger at each other rate, both protocols at once.
        Frames cut apart and run together give reads of many lengths, some a
        frame long, as a busy line does."""
        runs = []
        for protocol in (25, 20):
            for baud in (1200, 2400, 4800, 19200, 38400):
                port = self.next_port()
                self.simulator("--protocol", str(protocol), "--fps", "50", "--split", "0.5", "--merge", "0.4",
                               port=port, name="sim%d-%d" % (protocol, baud))
                output = self.folder.file("rows%d-%d.csv" % (protocol, baud))
                address = ("--address", "1") if protocol == 25 else ()
                log = self.log("--port", str(port), "--protocol", str(protocol), "--baud",
                               str(baud), *address, "--seconds", "10", "--output", output,
                               name="log%d-%d" % (protocol, baud))
                runs.append((protocol, baud, output, log))
        implausible = {25: 0, 20: 0}
        for protocol, baud, output, log in runs:
            with self.subTest(protocol=protocol, baud=baud):
                status = log.wait()
                stderr = log.stderr()
                counts = summary_counts(stderr)
                _, rows = parse_rows(read_text(output), "csv")
                self.assertEqual([row for row in rows if not plausible(row)], [])
                self.assertEqual([row for row in rows if row.get("address") not in (None, 1)],
                                 [])
                self.assertEqual(len(rows), counts["accepted"])
                self.assertEqual(status, 0 if counts["accepted"] else 3, stderr)
                if counts["implausible"] and not counts["accepted"]:
                    self.assertIn("frames were implausible (heading 360° or more, tilt beyond "
                                  "180°): check --baud (%d now)" % baud, stderr)
                implausible[protocol] += counts["implausible"]
        # Every 20-byte read passes protocol 20's intake: some said what no module says.
        self.assertGreater(implausible[20], 0)

    def replayed(self, protocol, frames, *options, name="log"):
        """compass-log on a replay of `frames`, ended once it has read them all."""
        raw = self.folder.file(name + ".raw")
        write_raw(raw, protocol, frames)
        port = self.next_port()
        self.simulator("--replay", raw, port=port, name=name + "-replay")
        taken = self.folder.file(name + "-taken.raw")
        output = self.folder.file(name + ".csv")
        log = self.log("--port", str(port), "--protocol", str(protocol), "--raw", taken,
                       "--output", output, *options, name=name)
        wait_until(lambda: sum(line[:1].isdigit() for line in read_text(taken).splitlines())
                   >= len(frames) or not log.running(), "the replayed reads")
        status = log.end()
        _, rows = parse_rows(read_text(output), "csv")
        return status, rows, log.stderr()

    def test_implausible_rows_only_on_request_and_other_addresses_never(self):
        frames = [frame25(heading=100), frame25(heading=36000), frame25(tilt_x=-3143),
                  frame25(heading=200, address=2), frame25(heading=300, cal=(300, 95)),
                  frame25(heading=400)]
        cases = [
            ((), [1, 4, 5, 6], 4, 2, 0),
            (("--address", "1"), [1, 5, 6], 3, 2, 1),
            (("--address", "1", "--keep-implausible"), [1, 2, 3, 5, 6], 3, 2, 1),
            (("--address", "2"), [4, 5], 2, 2, 2),
        ]
        for i, (options, seqs, accepted, implausible, other) in enumerate(cases):
            with self.subTest(options=options):
                status, rows, stderr = self.replayed(25, frames, *options, name="case%d" % i)
                self.assertEqual(status, 0, stderr)
                self.assertEqual([row["seq"] for row in rows], seqs)
                counts = summary_counts(stderr)
                self.assertEqual((counts["accepted"], counts["implausible"],
                                  counts["other_address"]), (accepted, implausible, other))
        # Kept, an implausible row holds the frame's values as they came.
        _, rows, _ = self.replayed(25, frames, "--keep-implausible", name="kept")
        self.assertEqual(rows[1]["heading"], 360.0)
        self.assertEqual(rows[2]["tilt_x"], tilt(256 - 13, 256 - 0x47))

    def test_a_run_without_a_frame_to_trust_ends_with_status_3(self):
        cases = [
            (25, [frame25(heading=36000), frame25(heading=100, address=9)], ("--address", "1"),
             r"1 frames came from another address than 1 and 1 frames were implausible "
             r"\(heading 360° or more, tilt beyond 180°\): check --baud \(9600 now\) and "
             r"--protocol, and --address \(1 now\)"),
            (25, [frame25(heading=100, address=9)] * 3, ("--address", "1"),
             r"3 frames came from another address than 1: check --address \(1 now\)"),
            (20, [frame20(heading=65535), frame20(tilt_p=4000)], (),
             r"2 frames were implausible \(heading 360° or more, tilt beyond 180°\): check "
             r"--baud"),
            # Kept, implausible rows are written, but the run still found no frame to trust.
            (20, [frame20(heading=65535)], ("--keep-implausible",), r"1 frames were implausible"),
        ]
        for i, (protocol, frames, options, hint) in enumerate(cases):
            with self.subTest(protocol=protocol, options=options):
                status, rows, stderr = self.replayed(protocol, frames, *options,
                                                     name="none%d" % i)
                self.assertEqual(status, 3, stderr)
                self.assertRegex(stderr, hint)
                self.assertEqual(len(rows), len(frames) if "--keep-implausible" in options else 0)


class BaudAuto(Case):
    def test_the_rate_is_found_before_recording(self):
        """From the fastest rate down, whatever the simulator's; the rows and the raw
        file are of the rate found."""
        runs = []
        for protocol, baud in ((25, 19200), (25, 4800), (25, 38400), (20, 2400), (20, 9600)):
            port = self.next_port()
            sent = self.folder.file("sent%d-%d" % (protocol, baud))
            self.simulator("--protocol", str(protocol), "--baud", str(baud), "--pace", "frame",
                           "--fps", "50", "--sent", sent, port=port,
                           name="sim%d-%d" % (protocol, baud))
            raw = self.folder.file("run%d-%d.raw" % (protocol, baud))
            log = self.log("--port", str(port), "--protocol", str(protocol), "--baud", "auto",
                           "--frames", "5", "--raw", raw, name="log%d-%d" % (protocol, baud))
            runs.append((protocol, baud, sent, raw, log))
        for protocol, baud, sent, raw, log in runs:
            with self.subTest(protocol=protocol, baud=baud):
                self.assertEqual(log.wait(), 0, log.stderr())
                self.assertIn("compass-log: 波特率为 %d: 收到 3 个完整帧" % baud, log.stderr())
                self.assertIn("# line: %d,N,8,1\n" % baud, read_text(raw))
                _, rows = parse_rows(log.stdout(), "csv")
                self.assertEqual(len(rows), 5)
                # The rows are frames the simulator sent, in order.
                self.assert_rows_match(protocol, rows, sent_frames(sent), from_first=False)

    def test_no_rate_found(self):
        """A line of frames of the other protocol, and a silent line: status 1, nothing
        recorded, no file made."""
        import pty
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.simulator("--protocol", "20", "--pace", "frame", "--fps", "50", port=1)
        output = self.folder.file("rows.csv")
        cases = [
            (["--port", "1"], "未找到波特率: 各波特率都没有完整帧, 请检查模块类型和接线"),
            (["--device", os.ttyname(slave)], "no read came from the line at any rate"),
        ]
        for i, (options, says) in enumerate(cases):
            with self.subTest(options=options):
                status, stdout, stderr = self.run_log(*options, "--baud", "auto", "--output",
                                                      output, name="none%d" % i)
                self.assertEqual(status, 1, stderr)
                self.assertIn(says, stderr)
                self.assertFalse(os.path.exists(output))

    def test_a_device_that_took_the_name_meanwhile_is_not_opened(self):
        """Each rate opens the port again: only on the device it began on."""
        port = self.next_port()
        module = self.simulator("--baud", "1200", "--pace", "frame", "--fps", "5", port=port,
                                name="module")
        decoy = self.simulator("--pace", "frame", "--fps", "20", port=port + 100, name="decoy")
        decoy_device = os.readlink(os.path.join(self.folder.ports, "com%d" % (port + 100)))
        output = self.folder.file("rows.csv")
        log = self.log("--port", str(port), "--baud", "auto", "--output", output)
        # The search opens the port again at each rate from 38400 down; the
        # module's 1200 is the last.
        wait_until(lambda: "a console opened the line" in module.stderr(), "the first open")
        self.relink(port, decoy_device)
        self.assertEqual(log.wait(), 1, log.stderr())
        self.assertIn("compass-log: another device took the port's name: not opened\n",
                      log.stderr())
        self.assertNotIn("a console opened the line", decoy.stderr(), "the decoy was opened")
        self.assertNotIn("收到 3 个完整帧", log.stderr())
        self.assertFalse(os.path.exists(output))

    def test_a_signal_while_looking_ends_the_run(self):
        self.simulator("--protocol", "20", "--pace", "frame", "--fps", "50")
        log = self.log("--baud", "auto")
        time.sleep(0.5)  # somewhere in the search; any moment will do
        self.assertEqual(log.end(signal.SIGINT), 1, log.stderr())
        self.assertIn("ended by SIGINT while looking for the rate", log.stderr())


class Ending(Case):
    def assert_complete(self, output, stderr):
        """Every row whole and parsed, as many as the summary says."""
        text = read_text(output)
        self.assertTrue(text.endswith("\n"))
        _, rows = parse_rows(text, "csv")
        self.assertGreater(len(rows), 0)
        self.assertEqual(summary_counts(stderr)["rows"], len(rows))
        return rows

    def test_seconds(self):
        self.simulator("--pace", "frame", "--fps", "20")
        output = self.folder.file("rows.csv")
        status, _, stderr = self.run_log("--seconds", "1.5", "--output", output)
        self.assertEqual(status, 0, stderr)
        self.assertIn("time is up", stderr)
        self.assert_complete(output, stderr)

    def test_sigterm_and_sigint_flush_everything(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                port = 1 if sig == signal.SIGTERM else 2
                self.simulator("--pace", "frame", "--fps", "20", port=port,
                               name="sim" + sig.name)
                output = self.folder.file("rows-%s.csv" % sig.name)
                raw = self.folder.file("run-%s.raw" % sig.name)
                log = self.log("--port", str(port), "--output", output, "--raw", raw,
                               name="log" + sig.name)
                wait_until(lambda: read_text(output).count("\n") > 6, "rows")
                self.assertEqual(log.end(sig), 0, log.stderr())
                self.assertIn("ended by " + sig.name, log.stderr())
                rows = self.assert_complete(output, log.stderr())
                reads = [line for line in read_text(raw).splitlines()
                         if line and line[0].isdigit()]
                self.assertEqual(len(reads), summary_counts(log.stderr())["accepted"] +
                                 summary_counts(log.stderr())["rejected"])
                self.assertEqual(len(rows), summary_counts(log.stderr())["accepted"])


class Progress(Case):
    def test_status_line_only_on_a_terminal(self):
        import pty
        self.simulator("--pace", "frame", "--fps", "20")
        master, slave = pty.openpty()
        output = self.folder.file("rows.csv")
        p = subprocess.Popen([LOG, "--seconds", "3", "--output", output], stdout=subprocess.DEVNULL,
                             stderr=slave, stdin=subprocess.DEVNULL, env=self.env)
        os.close(slave)
        seen = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the program ended and closed its side
                break
            if not chunk:
                break
            seen += chunk
        os.close(master)
        self.assertEqual(p.wait(PATIENCE), 0)
        text = seen.decode()
        lines = re.findall(r"\r(\d\d:\d\d:\d\d  \d+ frames  \d+\.\d/s  rejected: \d+ length, "
                           r"\d+ checksum  \d+ rows)\x1b\[K", text)
        self.assertGreater(len(lines), 0, text)
        # Cleared before the summary, which stands on a line of its own.
        self.assertIn("\r\x1b[Kcompass-log: time is up", text)

        # Into a file, no status line.
        status, _, stderr = self.run_log("--seconds", "1", "--output", self.folder.file("b.csv"),
                                         name="quiet")
        self.assertEqual(status, 0, stderr)
        self.assertNotIn("\r", stderr)


class Failures(Case):
    def test_no_such_port(self):
        for options in (["--port", "7"], ["--device", self.folder.file("ttyNONE")]):
            with self.subTest(options=options):
                status, stdout, stderr = self.run_log(*options, name="log" + options[0][2:])
                self.assertEqual(status, 1)
                self.assertIn("串口不存在", stderr)
                self.assertIn(options[1], stderr)
                self.assertEqual(stdout, "", "no header for a run that never started")

    def test_port_in_use(self):
        self.simulator("--pace", "frame", "--fps", "20")
        first = self.log("--output", self.folder.file("first.csv"), name="first")
        wait_until(lambda: read_text(self.folder.file("first.csv")).count("\n") > 1,
                   "the first recorder's rows")
        status, _, stderr = self.run_log(name="second")
        self.assertEqual(status, 1)
        self.assertIn("串口被占用", stderr)
        self.assertEqual(first.end(), 0, "the first one goes on undisturbed")

    def test_port_without_access_names_the_group(self):
        sim = self.simulator("--pace", "frame")
        device = re.search(r" on (/dev/pts/\d+),", sim.stderr()).group(1)
        group = subprocess.run(["stat", "-c", "%G", device], capture_output=True,
                               text=True).stdout.strip()
        user = None
        if os.geteuid() == 0:
            # The superuser may open anything: the run is nobody's.
            os.chmod(device, 0o600)
            user = "nobody"
        else:
            os.chmod(device, 0)
        status, _, stderr = self.run_log(user=user)
        self.assertEqual(status, 1, stderr)
        self.assertIn("串口无访问权限", stderr)
        self.assertIn("join the group " + group, stderr)

    def test_usage_errors(self):
        cases = [["--bogus"], ["--rate", "9"], ["--format", "xml"], ["--port", "0"],
                 ["--single", "--continuous"], ["--mqtt", "http://broker"],
                 ["--qos", "1"], ["extra"]]
        for options in cases:
            with self.subTest(options=options):
                status, stdout, stderr = self.run_log(*options, name="usage")
                self.assertEqual(status, 2, stderr)
                self.assertEqual(stdout, "")
                # One line: the reason stays in sight.
                self.assertRegex(stderr, r"^compass-log: [^\n]+; see compass-log --help\n$")

    def test_help_and_version(self):
        status, stdout, stderr = self.run_log("--help", name="help")
        self.assertEqual((status, stderr), (0, ""))
        self.assertIn("--mqtt-tls", stdout)
        self.assertIn("COMPASS_MQTT_PASSWORD", stdout)
        status, stdout, _ = self.run_log("--version", name="version")
        self.assertEqual(status, 0)
        self.assertRegex(stdout, r"^compass-log \d+\.\d+\n$")

    def test_output_that_cannot_be_written(self):
        self.simulator("--pace", "frame", "--fps", "20")
        earlier = self.folder.file("earlier.csv")
        with open(earlier, "w") as f:
            f.write("time,seq\n1,2\n")
        status, _, stderr = self.run_log("--output", earlier, name="earlier")
        self.assertEqual(status, 1)
        self.assertIn("already holds data", stderr)
        self.assertEqual(read_text(earlier), "time,seq\n1,2\n")

        # A full disk, as standard output: the run ends with the reason.
        with open("/dev/full", "wb") as full:
            p = subprocess.Popen([LOG, "--frames", "5"], stdout=full, stderr=subprocess.PIPE,
                                 env=self.env)
            _, err = p.communicate(timeout=PATIENCE)
        self.assertEqual(p.returncode, 1)
        self.assertIn("No space left", err.decode())

    def test_ca_file_that_is_no_file(self):
        # Refused before any broker is tried: none listens here.
        self.simulator("--pace", "frame", "--fps", "20")
        fifo = self.folder.file("ca.fifo")
        os.mkfifo(fifo)
        for name, ca in (("fifo", fifo), ("endless", "/dev/zero"), ("folder", self.folder.path)):
            with self.subTest(ca=name):
                status, _, stderr = self.run_log("--frames", "1", "--mqtt", "mqtt://127.0.0.1:1",
                                                 "--mqtt-tls", ca, name="ca-" + name)
                self.assertEqual(status, 1, stderr)
                self.assertIn(ca + ": not a regular file", stderr)


class Replay(Case):
    def test_raw_then_replay_gives_the_same_rows(self):
        for protocol in (25, 20):
            with self.subTest(protocol=protocol):
                sent = self.folder.file("sent%d" % protocol)
                raw = self.folder.file("run%d.raw" % protocol)
                recorded = self.folder.file("recorded%d.csv" % protocol)
                replayed = self.folder.file("replayed%d.csv" % protocol)
                live, played = self.next_port(), self.next_port()
                # At twice the speed the frames still leave pauses of 50 ms at 38400
                # baud, wide enough for a reader held up on a busy machine.
                line = ("--protocol", str(protocol), "--baud", "38400")
                self.simulator(*line, "--pace", "frame", "--fps", "10", "--sent", sent, port=live,
                               name="sim%d" % protocol)
                status, _, stderr = self.run_log(
                    "--port", str(live), *line, "--frames", "15", "--raw", raw, "--output",
                    recorded, name="record%d" % protocol)
                self.assertEqual(status, 0, stderr)
                self.assertTrue(read_text(raw).startswith(
                    "compass-raw 1\n# protocol: %d\n" % protocol))

                self.assert_rows_match(protocol, parse_rows(read_text(recorded), "csv")[1],
                                       sent_frames(sent))
                reads = raw_reads(raw)
                done = "replay done: %d reads" % len(reads)

                replay = self.simulator("--replay", raw, "--speed", "2", port=played,
                                        name="replay%d" % protocol)
                replayed_raw = self.folder.file("replayed%d.raw" % protocol)
                log = self.log("--port", str(played), *line, "--output", replayed,
                               "--raw", replayed_raw, name="replayed%d" % protocol)
                wait_until(lambda: done in replay.stderr(), "the replay")
                wait_until(lambda: sum(map(len, raw_reads(replayed_raw))) == sum(map(len, reads)),
                           "the replay's bytes read")
                status = log.end()
                self.assertEqual(sum(raw_reads(replayed_raw), []), sum(reads, []),
                                 "every byte, in order")
                self.assertNotIn("closer to the one before", replay.stderr())

                # Each replayed read is a recorded one, or, where the machine held
                # the reader up, a run of them taken as one (no part of one: each
                # goes out in one write); the same reads give the same rows.
                _, first = parse_rows(read_text(recorded), "csv")
                _, second = parse_rows(read_text(replayed), "csv")
                def fields(row):
                    return row and {k: v for k, v in row.items() if k not in ("time", "seq")}
                self.assertEqual(status, 0 if second else 3, log.stderr())
                recorded_rows = {row["seq"]: row for row in first}
                replayed_rows = {row["seq"]: row for row in second}
                at = 0
                apart = True
                for seq, read in enumerate(raw_reads(replayed_raw), 1):
                    run = []
                    start = at
                    while len(run) < len(read):
                        run += reads[at]
                        at += 1
                    self.assertEqual(run, read, "read %d is no run of recorded reads" % seq)
                    apart = apart and at - start == 1
                    if at - start == 1:
                        self.assertEqual(fields(replayed_rows.get(seq)),
                                         fields(recorded_rows.get(at)), "read %d" % seq)
                if apart:
                    self.assertEqual([{k: v for k, v in row.items() if k != "time"}
                                      for row in second],
                                     [{k: v for k, v in row.items() if k != "time"}
                                      for row in first])

                # Twenty times as fast, a frame comes before the one ahead of it could
                # have left the line: the simulator says so.
                if protocol == 25:
                    crowded = self.next_port()
                    fast = self.simulator("--replay", raw, "--speed", "20", port=crowded,
                                          name="fast")
                    log = self.log("--port", str(crowded), *line, "--output",
                                   self.folder.file("fast.csv"), name="fastlog")
                    wait_until(lambda: done in fast.stderr(), "the replay")
                    # Reads taken together may leave no frame at all.
                    self.assertIn(log.end(), (0, 3), log.stderr())
                    self.assertRegex(fast.stderr(), r"\d+ reads came closer to the one before "
                                                    r"than 38400 baud carries them")

    def test_a_bad_line_in_the_middle_is_skipped(self):
        """A CR LF file with one damaged line plays every other read, and says which it skipped."""
        raw = self.folder.file("run.raw")
        line = ("--baud", "38400")
        self.simulator(*line, "--pace", "frame", "--fps", "10", port=1, name="live")
        status, _, stderr = self.run_log("--port", "1", *line, "--frames", "10", "--raw", raw,
                                         name="record")
        self.assertEqual(status, 0, stderr)
        lines = read_text(raw).splitlines()
        reads = [i for i, text in enumerate(lines) if text[:1].isdigit()]
        middle = reads[len(reads) // 2]
        lines.insert(middle, lines[middle].split(" ")[0] + " GG")
        damaged = self.folder.file("damaged.raw")
        with open(damaged, "w", newline="") as f:
            f.write("".join(text + "\r\n" for text in lines))

        replay = self.simulator("--replay", damaged, "--speed", "2", port=2, name="replay")
        status, _, stderr = self.run_log("--port", "2", *line, "--seconds", "30", "--frames",
                                         str(len(reads)), name="replayed")
        self.assertEqual(status, 0, stderr)
        wait_until(lambda: "replay done:" in replay.stderr(), "the replay")
        self.assertIn("damaged.raw, line %d skipped: bytes are written as a space and two hex "
                      "digits each" % (middle + 1), replay.stderr())
        self.assertIn("replay done: %d reads" % len(reads), replay.stderr())
        self.assertIn("1 lines skipped", replay.stderr())
        self.assertEqual(replay.end(), 3, replay.stderr())
        self.assertIn("1 lines of the file skipped", replay.stderr())

    def test_replay_refuses_what_is_no_raw_file(self):
        not_raw = self.folder.file("rows.csv")
        with open(not_raw, "w") as f:
            f.write("time,seq\n")
        sim = self.start("replay", [SIM, "--ports-folder", self.folder.ports, "--replay",
                                    not_raw])
        self.assertEqual(sim.wait(), 1)
        self.assertIn("not a raw file", sim.stderr())
        self.assertFalse(os.path.exists(os.path.join(self.folder.ports, "com1")))


def closed_standard_streams():
    """For a child: descriptors 0 to 2 closed, as a careless service manager leaves them."""
    for fd in (0, 1, 2):
        os.close(fd)


class Station(Case):
    """What an unattended station's script relies on: the exit status and what the files hold."""

    def test_nothing_recorded_has_its_own_status_and_a_hint(self):
        import pty
        import tty
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        tty.setraw(slave)  # what is written before compass-log opens it stays as written
        self.simulator("--pace", "frame", "--fps", "20", port=1, name="sim25")
        cases = [
            (["--device", os.ttyname(slave)], r"no read came from the line", None),
            (["--port", "1", "--baud", "38400"], r"check --baud \(38400 now\) and --protocol",
             None),
            # Frames of protocol 25 one read each, which a live line on a busy
            # machine does not promise: the test writes the next only once
            # compass-log has taken the one before.
            (["--device", os.ttyname(slave), "--protocol", "20"],
             r"all \d+ reads were of the wrong length: check --baud \(9600 now\) and --protocol "
             r"\(each was as long as a frame of protocol 25\)", frame25(heading=4530)),
        ]
        for i, (options, hint, frame) in enumerate(cases):
            with self.subTest(options=options):
                raw = self.folder.file("nothing%d.raw" % i)
                log = self.log(*options, "--seconds", "1.5", "--raw", raw, name="nothing%d" % i)
                written = 0
                while frame and log.running():
                    if len(raw_reads(raw)) == written:
                        os.write(master, bytes(frame))
                        written += 1
                    time.sleep(0.01)
                status = log.wait()
                stderr = log.stderr()
                self.assertEqual(status, 3, stderr)
                self.assertRegex(stderr, hint)
                self.assertEqual(summary_counts(stderr)["accepted"], 0)

    def test_its_own_header_alone_is_written_on(self):
        """A run at the wrong rate leaves only its header; the next run at the
        right one writes into the same file. Other columns' headers stay."""
        self.simulator("--pace", "frame", "--fps", "20")
        output = self.folder.file("wrong.csv")
        status, _, stderr = self.run_log("--baud", "38400", "--seconds", "1", "--output", output,
                                         name="wrong")
        self.assertEqual(status, 3, stderr)
        self.assertEqual(read_text(output), ",".join(COLUMNS[25]) + "\n")
        status, _, stderr = self.run_log("--frames", "3", "--output", output, name="right")
        self.assertEqual(status, 0, stderr)
        header, rows = parse_rows(read_text(output), "csv")
        self.assertEqual(header, COLUMNS[25])
        self.assertEqual(len(rows), 3)

        for i, (content, options) in enumerate((
                (",".join(COLUMNS[20]) + "\n", []),
                (",".join(COLUMNS[25]) + "\n", ["--errors"]),
                (",".join(COLUMNS[25]) + "\n", ["--format", "jsonl"]))):
            with self.subTest(options=options):
                other = self.folder.file("other%d.csv" % i)
                with open(other, "w") as f:
                    f.write(content)
                status, _, stderr = self.run_log("--frames", "1", "--output", other, *options,
                                                 name="other%d" % i)
                self.assertEqual(status, 1, stderr)
                self.assertIn("already holds data", stderr)
                self.assertEqual(read_text(other), content)

    def test_a_device_that_is_no_serial_port_is_named(self):
        fifo = self.folder.file("line.fifo")
        os.mkfifo(fifo)
        plain = self.folder.file("plain")
        with open(plain, "w") as f:
            f.write("x")
        for device, what in ((fifo, "a FIFO"), (self.folder.path, "a folder"),
                             (plain, "a regular file"),
                             ("/dev/null", "a character device that is no terminal"),
                             ("/dev/ptmx", "the pseudo-terminal multiplexer")):
            with self.subTest(device=device):
                status, _, stderr = self.run_log("--device", device, "--seconds", "1",
                                                 name="device")
                self.assertEqual(status, 1, stderr)
                self.assertIn("%s: not a serial port: %s" % (device, what), stderr)

    def test_one_file_under_two_names_is_refused(self):
        self.simulator("--pace", "frame", "--fps", "20")
        os.mkdir(self.folder.file("dir"))
        same = self.folder.file("same.csv")
        other_name = os.path.join(self.folder.file("dir"), "..", "same.csv")
        status, _, stderr = self.run_log("--output", same, "--raw", other_name, "--frames", "3")
        self.assertEqual(status, 2, stderr)
        self.assertIn("are the same file", stderr)
        self.assertFalse(os.path.exists(same), "the file this run made and left empty is gone")

        # A raw file that cannot be made leaves no empty --output behind either.
        status, _, stderr = self.run_log("--output", same, "--raw",
                                         self.folder.file("no/such/dir.raw"), name="noraw")
        self.assertEqual(status, 1, stderr)
        self.assertFalse(os.path.exists(same))

    def small_disk(self):
        """A folder on a 64 kB tmpfs, or where that cannot be mounted, a file size
        limit of 64 kB for the program: the folder and what the program needs."""
        disk = tempfile.mkdtemp(dir=self.folder.path, prefix="disk")
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk],
                                 capture_output=True)
        if mounted.returncode == 0:
            self.addCleanup(subprocess.run, ["umount", disk])
            return disk, None
        import resource
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))
        return disk, limit

    def test_a_full_disk_leaves_whole_rows(self):
        self.simulator("--pace", "frame", "--fps", "100", "--baud", "38400")
        for form in ("csv", "jsonl"):
            with self.subTest(form=form):
                disk, limit = self.small_disk()
                output = os.path.join(disk, "rows." + form)
                p = subprocess.Popen([LOG, "--baud", "38400", "--format", form, "--output",
                                      output], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     env=self.env, preexec_fn=limit)
                _, err = p.communicate(timeout=PATIENCE)
                stderr = err.decode()
                self.assertEqual(p.returncode, 1, stderr)
                self.assertRegex(stderr, r"No space left|File too large")
                text = read_text(output)
                self.assertTrue(text.endswith("\n"), text[-80:])
                _, rows = parse_rows(text, form)
                self.assertGreater(len(rows), 100)
                self.assertEqual(summary_counts(stderr)["rows"], len(rows))
                subprocess.run(["umount", disk], capture_output=True)

    def test_closed_standard_streams_leave_the_line_alone(self):
        # compass-log: its messages would go out on the line, to the simulator.
        sim = self.simulator("--pace", "frame", "--fps", "20")
        output = self.folder.file("rows.csv")
        p = subprocess.Popen([LOG, "--frames", "10", "--output", output], env=self.env,
                             preexec_fn=closed_standard_streams)
        self.assertEqual(p.wait(PATIENCE), 0)
        self.assertEqual(len(parse_rows(read_text(output), "csv")[1]), 10)
        self.assertEqual(sim.stdout(), "", "the simulator received nothing")

        # compass-sim: its messages would reach the recorder as reads.
        port = self.next_port()
        closed = subprocess.Popen([SIM, "--ports-folder", self.folder.ports, "--port", str(port),
                                   "--pace", "frame", "--fps", "20"], env=self.env,
                                  preexec_fn=closed_standard_streams)
        self.addCleanup(closed.wait)
        self.addCleanup(closed.terminate)
        wait_until(lambda: os.path.exists(os.path.join(self.folder.ports, "com%d" % port)),
                   "the simulator's line")
        raw = self.folder.file("closed.raw")
        status, _, stderr = self.run_log("--port", str(port), "--frames", "10", "--raw", raw,
                                         name="closed-sim")
        self.assertEqual(status, 0, stderr)
        self.assertNotIn("63 6F 6D 70 61 73 73", read_text(raw), "no \"compass\" on the line")

    def test_reconnect_waits_for_the_port(self):
        port = self.next_port()
        first = self.simulator("--pace", "frame", "--fps", "20", port=port, name="first")
        output = self.folder.file("rows.csv")
        log = self.log("--port", str(port), "--reconnect", "--output", output)
        wait_until(lambda: read_text(output).count("\n") > 5, "rows")
        first.end()
        wait_until(lambda: "the port went away; waiting for port %d" % port in log.stderr(),
                   "the recorder to wait")
        self.assertTrue(log.running())
        rows_in_gap = read_text(output).count("\n")
        self.simulator("--pace", "frame", "--fps", "20", port=port, name="second")
        wait_until(lambda: read_text(output).count("\n") > rows_in_gap + 5, "rows again")
        self.assertEqual(log.end(), 0, log.stderr())
        self.assertRegex(log.stderr(), r"\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d the port is back")
        counts = summary_counts(log.stderr())
        self.assertEqual(counts["gaps"], 1)
        self.assertEqual(counts["rows"], len(parse_rows(read_text(output), "csv")[1]))

    def test_pandas_reads_the_columns_with_their_types(self):
        try:
            import pandas
        except ImportError:
            self.skipTest("no pandas here (Debian's python3-pandas)")
        self.simulator("--pace", "frame", "--fps", "20")
        csv_file, jsonl_file = self.folder.file("rows.csv"), self.folder.file("rows.jsonl")
        for output, form in ((csv_file, "csv"), (jsonl_file, "jsonl")):
            status, _, stderr = self.run_log("--frames", "10", "--format", form, "--output",
                                             output, name="pandas-" + form)
            self.assertEqual(status, 0, stderr)
        integer = ["seq", "status", "address", "temperature"]
        decimal = ["heading", "tilt_x", "tilt_y", "field_x", "field_y", "field_z"]
        for frame in (pandas.read_csv(csv_file), pandas.read_json(jsonl_file, lines=True)):
            for column in integer:
                self.assertEqual(str(frame[column].dtype), "int64", column)
            for column in decimal:
                self.assertEqual(str(frame[column].dtype), "float64", column)
            self.assertEqual(len(frame), 10)
        # Both hold the same values, in the same column order.
        by_csv, by_json = pandas.read_csv(csv_file), pandas.read_json(jsonl_file, lines=True)
        self.assertEqual(list(by_json.columns), [c for c in by_csv.columns
                                                 if c not in ("cal_frame_count", "cal_score")])

        # A soft-iron result among the frames: its columns and the address are
        # empty in some rows, which pandas reads as float64 with NaN; read with
        # the README's dtype they are nullable integers, each value exact.
        raw = self.folder.file("with-result.raw")
        write_raw(raw, 25, [frame25(address=5), frame25(cal=(300, 95)), frame25(address=5)])
        self.simulator("--replay", raw, port=2, name="replay")
        mixed = self.folder.file("mixed.csv")
        status, _, stderr = self.run_log("--port", "2", "--frames", "3", "--output", mixed,
                                         name="pandas-mixed")
        self.assertEqual(status, 0, stderr)
        nullable = ["address", "cal_frame_count", "cal_score"]
        plain = pandas.read_csv(mixed)
        for column in nullable:
            self.assertEqual(str(plain[column].dtype), "float64", column)
        typed = pandas.read_csv(mixed, dtype={column: "Int64" for column in nullable})
        for column in nullable:
            self.assertEqual(str(typed[column].dtype), "Int64", column)
        self.assertEqual([None if pandas.isna(v) else int(v) for v in typed["cal_frame_count"]],
                         [None, 300, None])
        self.assertEqual([None if pandas.isna(v) else int(v) for v in typed["address"]],
                         [5, None, 5])


class Broker:
    """Mosquitto on a free port of 127.0.0.1, for one test."""

    def __init__(self, case, name="broker", access="allow_anonymous true\n"):
        self.case = case
        self.port = free_port()
        self.config = case.folder.file(name + ".conf")
        with open(self.config, "w") as f:
            f.write("listener %d 127.0.0.1\npersistence false\n%s" % (self.port, access))
        self.process = None
        self.name = name
        self.runs = 0

    def start(self):
        self.runs += 1
        self.process = self.case.start("%s%d" % (self.name, self.runs),
                                       [MOSQUITTO, "-c", self.config])
        # Up once its port takes a connection.
        def listening():
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", self.port)) == 0
        wait_until(lambda: listening() or not self.process.running(), "the broker")
        self.case.assertTrue(self.process.running(), self.process.stderr())

    def stop(self):
        self.process.end()

    def url(self):
        return "mqtt://127.0.0.1:%d" % self.port

    def subscribe(self, topic, name):
        """mosquitto_sub, once the broker has granted its subscription."""
        # Line-buffered, so that each message shows in the file as it comes.
        sub = self.case.start(name, ["stdbuf", "-oL", MOSQUITTO_SUB, "-h", "127.0.0.1", "-p", str(self.port),
                                     "-t", topic, "-q", "1", "-d"])
        wait_until(lambda: "SUBACK" in sub.stdout() or not sub.running(), "the subscription")
        self.case.assertTrue(sub.running(), sub.stderr())
        return sub


def received(subscriber):
    """The JSON messages a subscriber printed, in order (its -d lines left out)."""
    messages = []
    # The last line may be only partly written yet.
    text = subscriber.stdout()
    for line in text[:text.rfind("\n") + 1].splitlines():
        if line.startswith("{"):
            messages.append(json.loads(line))
    return messages


class Mqtt(Case):
    def setUp(self):
        # The test command installs the broker; a bare checkout without it skips.
        if not (os.access(MOSQUITTO, os.X_OK) and os.access(MOSQUITTO_SUB, os.X_OK)):
            self.skipTest("no mosquitto broker or mosquitto_sub here")
        super().setUp()

    def test_a_subscriber_receives_every_frame(self):
        broker = Broker(self)
        broker.start()
        for qos in ("0", "1"):
            with self.subTest(qos=qos):
                topic = "bench/qos" + qos
                sub = broker.subscribe(topic, "sub" + qos)
                self.simulator("--pace", "frame", "--fps", "20", port=int(qos) + 1,
                               name="sim" + qos)
                output = self.folder.file("rows%s.jsonl" % qos)
                status, _, stderr = self.run_log(
                    "--port", str(int(qos) + 1), "--frames", "40", "--format", "jsonl",
                    "--output", output, "--mqtt", broker.url(), "--topic", topic, "--qos", qos,
                    name="log" + qos)
                self.assertEqual(status, 0, stderr)
                counts = summary_counts(stderr)
                self.assertEqual((counts["published"], counts["dropped"]), (40, 0))
                _, rows = parse_rows(read_text(output), "jsonl")
                wait_until(lambda: len(received(sub)) >= 40, "40 messages")
                self.assertEqual(received(sub), rows, "each message is the frame's JSON row")

    def test_default_topic_names_host_and_port(self):
        broker = Broker(self)
        broker.start()
        sub = broker.subscribe("compass/+/4", "sub")
        self.simulator("--pace", "frame", "--fps", "20", port=4)
        status, _, stderr = self.run_log("--port", "4", "--frames", "3", "--mqtt", broker.url())
        self.assertEqual(status, 0, stderr)
        wait_until(lambda: len(received(sub)) >= 3, "3 messages")

    def test_broker_down_at_start_and_back_later(self):
        broker = Broker(self)
        self.simulator("--pace", "frame", "--fps", "20")
        output = self.folder.file("rows.csv")
        log = self.log("--output", output, "--mqtt", broker.url(), "--topic", "t")
        wait_until(lambda: read_text(output).count("\n") > 10, "rows without a broker")
        self.assertIn("cannot reach the broker", log.stderr())
        broker.start()
        sub = broker.subscribe("t", "sub")
        wait_until(lambda: len(received(sub)) > 5, "messages once the broker is up")
        self.assertEqual(log.end(), 0, log.stderr())
        counts = summary_counts(log.stderr())
        self.assertEqual(counts["published"] + counts["dropped"], counts["accepted"])
        self.assertGreater(counts["published"], 10, "what waited went out too")

    def test_a_full_queue_drops_the_oldest_and_counts_them(self):
        broker = Broker(self)
        self.simulator("--pace", "frame", "--fps", "20")
        output = self.folder.file("rows.csv")
        log = self.log("--output", output, "--mqtt", broker.url(), "--topic", "t", "--qos", "1",
                       "--mqtt-queue", "10")
        wait_until(lambda: read_text(output).count("\n") > 30, "rows without a broker")
        rows_while_away = read_text(output).count("\n") - 1
        broker.start()
        sub = broker.subscribe("t", "sub")
        wait_until(lambda: any(m["seq"] > rows_while_away + 5 for m in received(sub)),
                   "publishing to resume")
        self.assertEqual(log.end(), 0, log.stderr())
        counts = summary_counts(log.stderr())
        self.assertEqual(counts["published"] + counts["dropped"], counts["accepted"])
        # Of what came while the broker was away, at most ten were kept.
        self.assertGreaterEqual(counts["dropped"], rows_while_away - 10)
        self.assertIn("at most 10,", log.stderr())
        # What the subscriber got is in the order of the frames.
        seqs = [m["seq"] for m in received(sub)]
        self.assertEqual(seqs, sorted(seqs))

    def test_broker_stopped_and_started_again(self):
        broker = Broker(self)
        broker.start()
        sub = broker.subscribe("t", "sub1")
        self.simulator("--pace", "frame", "--fps", "20")
        output = self.folder.file("rows.jsonl")
        log = self.log("--format", "jsonl", "--output", output, "--mqtt", broker.url(),
                       "--topic", "t", "--qos", "1")
        wait_until(lambda: len(received(sub)) >= 10, "messages before the stop")
        broker.stop()
        wait_until(lambda: "lost the broker" in log.stderr(), "the recorder to notice")
        # The broker stays away for a few seconds of frames.
        rows_at_stop = read_text(output).count("\n")
        wait_until(lambda: read_text(output).count("\n") >= rows_at_stop + 40,
                   "frames while the broker is away")
        broker.start()
        sub = broker.subscribe("t", "sub2")
        wait_until(lambda: any(m["seq"] > rows_at_stop + 40 for m in received(sub)),
                   "publishing to resume with new frames")
        self.assertEqual(log.end(), 0, log.stderr())
        self.assertIn("reconnected", log.stderr())
        counts = summary_counts(log.stderr())
        self.assertEqual(counts["published"] + counts["dropped"], counts["accepted"])
        self.assertEqual(counts["dropped"], 0, "the queue held everything of a short outage")
        # At QoS 1 a message counts as published once the broker acknowledged
        # it: what waited during the outage reached the broker after it came back.
        _, rows = parse_rows(read_text(output), "jsonl")
        self.assertEqual(len(rows), counts["accepted"])

    def make_ca(self, name):
        """A certificate authority of the test's own: its key and certificate."""
        key, crt = self.folder.file(name + ".key"), self.folder.file(name + ".crt")
        self.openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", crt,
                     "-days", "2", "-subj", "/CN=" + name)
        return key, crt

    def openssl(self, *args):
        made = subprocess.run(["openssl", *args], capture_output=True, text=True)
        self.assertEqual(made.returncode, 0, made.stderr)

    def test_tls_trusts_the_ca_file_only(self):
        if not shutil.which("openssl"):
            self.skipTest("no openssl to make the certificates")
        ca_key, ca = self.make_ca("bench-ca")
        _, stranger = self.make_ca("other-ca")
        key, request, crt = (self.folder.file("broker" + ext) for ext in (".key", ".csr", ".crt"))
        self.openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
                     "-subj", "/CN=127.0.0.1")
        extensions = self.folder.file("broker.ext")
        with open(extensions, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        self.openssl("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key,
                     "-CAcreateserial", "-out", crt, "-days", "2", "-extfile", extensions)
        # A broker started as root reads its key as the mosquitto user: a test
        # key may be read by anyone.
        os.chmod(key, 0o644)
        broker = Broker(self, access="allow_anonymous true\ncafile %s\ncertfile %s\nkeyfile %s\n"
                        % (ca, crt, key))
        broker.start()
        self.simulator("--pace", "frame", "--fps", "20")
        for trusted, expected, end in ((ca, (5, 0), 0), (stranger, (0, 5), 4)):
            with self.subTest(trusted=os.path.basename(trusted)):
                status, _, stderr = self.run_log(
                    "--frames", "5", "--mqtt", broker.url(), "--topic", "t", "--qos", "1",
                    "--mqtt-tls", trusted, name="log-" + os.path.basename(trusted))
                self.assertEqual(status, end, stderr)
                counts = summary_counts(stderr)
                self.assertEqual((counts["published"], counts["dropped"]), expected, stderr)

        status, _, stderr = self.run_log("--frames", "1", "--mqtt", broker.url(), "--mqtt-tls",
                                         self.folder.file("no-such-ca.crt"), name="no-ca")
        self.assertEqual(status, 1)
        self.assertIn("no-such-ca.crt: cannot be read", stderr)

    def test_password_comes_from_the_environment(self):
        passwords = self.folder.file("passwords")
        made = subprocess.run(["mosquitto_passwd", "-b", "-c", passwords, "tech", "s3cret"],
                              capture_output=True, text=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        broker = Broker(self, access="allow_anonymous false\npassword_file %s\n" % passwords)
        broker.start()
        self.simulator("--pace", "frame", "--fps", "20")
        good = dict(self.env, COMPASS_MQTT_PASSWORD="s3cret")
        status, _, stderr = self.run_log("--frames", "5", "--mqtt", broker.url(), "--topic", "t",
                                         "--mqtt-user", "tech", env=good, name="good")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(summary_counts(stderr)["published"], 5)
        self.assertNotIn("s3cret", stderr)

        # A wrong password ends the run at once with the set-up status: trying
        # again cannot help. No --frames or --seconds: the refusal alone ends it.
        bad = dict(self.env, COMPASS_MQTT_PASSWORD="wrong")
        status, _, stderr = self.run_log("--mqtt", broker.url(), "--topic", "t",
                                         "--mqtt-user", "tech", env=bad, name="bad")
        self.assertEqual(status, 1, stderr)
        self.assertRegex(stderr, r"refused the connection: (not authorised|bad user name or "
                                 r"password) \(user tech\)")
        self.assertNotIn("wrong", stderr.replace("wrong length", ""))
        self.assertEqual(summary_counts(stderr)["published"], 0)


    def test_a_broker_away_all_run_has_its_own_status(self):
        self.simulator("--pace", "frame", "--fps", "20")
        status, _, stderr = self.run_log("--frames", "5", "--mqtt",
                                         "mqtt://127.0.0.1:%d" % free_port())
        self.assertEqual(status, 4, stderr)
        self.assertIn("none of the 5 frames reached the broker", stderr)

    def test_a_queue_of_one_loses_nothing_at_qos_1(self):
        """The queue bounds only what waits, and acknowledgements are taken as they come."""
        broker = Broker(self)
        broker.start()
        self.simulator("--pace", "frame", "--fps", "50", "--baud", "38400")
        status, _, stderr = self.run_log("--baud", "38400", "--frames", "150", "--mqtt",
                                         broker.url(), "--qos", "1", "--mqtt-queue", "1")
        self.assertEqual(status, 0, stderr)
        counts = summary_counts(stderr)
        self.assertEqual((counts["published"], counts["dropped"]), (150, 0), stderr)

    def test_a_listener_that_never_reads_is_a_stall(self):
        """CONNACK, then nothing read: QoS 0 counts only what went into the socket."""
        import threading
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        self.addCleanup(listener.close)
        held = []
        def serve():
            while True:
                try:
                    conn, _ = listener.accept()
                except OSError:
                    return
                conn.recv(64)  # the CONNECT
                conn.sendall(b"\x20\x02\x00\x00")
                held.append(conn)  # and never read again
        threading.Thread(target=serve, daemon=True).start()
        self.addCleanup(lambda: [c.close() for c in held])
        self.simulator("--pace", "frame", "--fps", "100", "--baud", "38400")
        output = self.folder.file("rows.csv")
        log = self.log("--baud", "38400", "--mqtt",
                       "mqtt://127.0.0.1:%d" % listener.getsockname()[1],
                       "--mqtt-keepalive", "5", "--output", output)
        wait_until(lambda: "(stalled: " in log.stderr(), "the stall to be seen")
        wait_until(lambda: read_text(output).count("\n") > 1200, "frames after the stall")
        self.assertRegex(log.stderr(), r"stalled: (its socket took nothing for 5 s|no answer "
                                       r"within the keepalive interval of 5 s)")
        self.assertEqual(log.end(), 0, log.stderr())
        counts = summary_counts(log.stderr())
        self.assertGreaterEqual(counts["stalls"], 1)
        # Only what went into each connection's small socket buffer (32 kB,
        # under 400 messages) counts as published, not every frame.
        connections = len(re.findall(r"MQTT: (re)?connected to", log.stderr())) + 1
        self.assertLessEqual(counts["published"], 400 * connections, log.stderr())
        self.assertLess(counts["published"], counts["accepted"])
        self.assertEqual(counts["published"] + counts["dropped"], counts["accepted"])

    def test_a_ca_file_without_a_certificate_is_refused_at_start(self):
        self.simulator("--pace", "frame", "--fps", "20")
        empty, garbage = self.folder.file("empty.crt"), self.folder.file("garbage.crt")
        open(empty, "w").close()
        with open(garbage, "wb") as f:
            f.write(os.urandom(3000))
        for ca in (empty, garbage):
            with self.subTest(ca=os.path.basename(ca)):
                output = self.folder.file(os.path.basename(ca) + ".csv")
                status, _, stderr = self.run_log("--frames", "1", "--mqtt", "mqtt://127.0.0.1:1",
                                                 "--mqtt-tls", ca, "--output", output,
                                                 name="ca-" + os.path.basename(ca))
                self.assertEqual(status, 1, stderr)
                self.assertIn(ca + ": holds no certificate", stderr)
                self.assertFalse(os.path.exists(output))


class SameDevice(Case):
    """--reconnect opens again only the device it lost; these cases run with
    pseudo-terminals of their own (testing/in_private_terminals.sh), so that
    a simulator started anew gets the terminal the killed one gave up."""

    def test_another_device_under_the_name_is_never_opened(self):
        port = self.next_port()
        module = self.simulator("--pace", "frame", "--fps", "20", port=port, name="module")
        device = os.readlink(os.path.join(self.folder.ports, "com%d" % port))
        decoy = self.simulator("--pace", "frame", "--fps", "20", port=port + 100, name="decoy")
        decoy_device = os.readlink(os.path.join(self.folder.ports, "com%d" % (port + 100)))
        output, raw = self.folder.file("rows.csv"), self.folder.file("run.raw")
        log = self.log("--port", str(port), "--reconnect", "--output", output, "--raw", raw)
        wait_until(lambda: read_text(output).count("\n") > 5, "rows")

        module.process.kill()
        module.wait()
        wait_until(lambda: "the port went away" in log.stderr(), "the recorder to wait")
        self.relink(port, decoy_device)
        wait_until(lambda: "another device took the port's name: not opened" in log.stderr(),
                   "the recorder to refuse the decoy")
        rows_in_gap = read_text(output).count("\n")

        # The module back on its own terminal, under its own name.
        os.remove(os.path.join(self.folder.ports, "com%d" % port))
        self.simulator("--pace", "frame", "--fps", "20", port=port, name="again")
        self.assertEqual(os.readlink(os.path.join(self.folder.ports, "com%d" % port)), device)
        wait_until(lambda: read_text(output).count("\n") > rows_in_gap + 5, "rows again")
        self.assertEqual(log.end(), 0, log.stderr())

        self.assertNotIn("a console opened the line", decoy.stderr(), "the decoy was opened")
        self.assertEqual(log.stderr().count("another device took the port's name"), 1,
                         "said once")
        self.assertEqual(summary_counts(log.stderr())["gaps"], 1)
        self.assertIn("; read from %s (136:" % device, log.stderr())
        self.assertEqual(log.stderr().count("; read from "), 1, log.stderr())
        header = [line for line in read_text(raw).splitlines() if line.startswith("# device-id: ")]
        self.assertEqual(len(header), 1, read_text(raw)[:400])
        self.assertRegex(header[0], r"^# device-id: 13\d:\d+ pseudo-terminal$")

    def test_a_rehearsed_unplug_and_replug(self):
        port = self.next_port()
        sim = self.simulator("--pace", "frame", "--fps", "20", "--vanish-after", "1",
                             "--back-after", "1", port=port)
        output = self.folder.file("rows.csv")
        log = self.log("--port", str(port), "--reconnect", "--output", output)
        wait_until(lambda: "the port is back" in log.stderr(), "the port to come back")
        rows_back = read_text(output).count("\n")
        wait_until(lambda: read_text(output).count("\n") > rows_back + 5, "rows again")
        self.assertEqual(log.end(), 0, log.stderr())
        self.assertIn("unplugged: ", sim.stderr())
        self.assertIn("plugged in again: ", sim.stderr())
        self.assertNotIn("was taken meanwhile", sim.stderr())
        self.assertEqual(summary_counts(log.stderr())["gaps"], 1)


class Limits(Case):
    def test_long_seconds_run_until_they_are_ended(self):
        """Past a timer's 24.8 days, up to the 10^7 s the option takes."""
        self.simulator("--pace", "frame", "--fps", "20")
        for seconds in ("2592000", "4294968", "1e7"):
            with self.subTest(seconds=seconds):
                output = self.folder.file("rows-%s.csv" % seconds)
                log = self.log("--seconds", seconds, "--output", output, name="log" + seconds)
                wait_until(lambda: read_text(output).count("\n") > 5, "rows")
                self.assertTrue(log.running(), log.stderr())
                self.assertEqual(log.end(), 0, log.stderr())
                self.assertIn("ended by SIGTERM", log.stderr())
                self.assertNotIn("Timers cannot", log.stderr())

    def test_closed_standard_output_without_a_file_is_refused(self):
        sim = self.simulator("--pace", "frame", "--fps", "20")
        p = subprocess.run([LOG, "--frames", "10"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, timeout=PATIENCE,
                           preexec_fn=lambda: os.close(1))
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn("standard output is closed: give -o FILE", p.stderr)
        self.assertNotIn("a console opened the line", sim.stderr(), "no port was opened")


if __name__ == "__main__":
    unittest.main()
