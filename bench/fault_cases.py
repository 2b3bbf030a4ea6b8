#!/usr/bin/env python3
"""Fault cases and clean-copy timings: kestrix-cli against qvsim, with or without a byte-fault
relay between them.

    bench/fault_cases.py --cli build/cli/kestrix-cli --qvsim build/sim/qvsim [--mode cases|timing|all]
                         [--jobs 8] [--only 1a,6b] [--full] [--keep]

Every case starts its own qvsim (own pty link, log, memory dump and temp folder) and runs one
kestrix-cli command against it with a hard timeout. Where a case needs a fault at a fixed byte
of the line, which qvsim's own fault options cannot place, a relay sits between the two: it opens
a pty pair, publishes its slave as a symlink (like qvsim's --link), and copies bytes between it
and qvsim's pty, flipping or dropping the n-th byte in one direction after a trigger. A trigger
is a command letter from the PC: a byte that starts a write after the line was quiet for 150 ms
(the PC drains 200 ms before every command letter), counted by occurrence ('G' #2 is the first
get after the connect's own copy of the version variable).

One row per case: tries, exact (the copy, listing or backup is right and reported as success),
failed cleanly (non-zero exit with a message, nothing wrong left on the PC, no half file, and
nothing damaged left on the calculator unless the message says so), wrong (exit 0 with wrong or
missing data, anything else left wrong, or a wait longer than the case's limit, 30 s where the
case is about waiting), the time (median, and the range when it varies) and what happened.

Timing mode: a clean get and put of a 10 013-byte and the 70 013-byte variable at 9600 and
115200 baud (qvsim --baud N, kestrix-cli --speed N), median of 3, the whole command (connect
included; `info` alone is given as the connect's share). Puts run against a calculator that
answers the sum (qvsim's default) and one that answers the CRC (--start-byte C).
"""

import argparse
import concurrent.futures
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import tty

HARD_TIMEOUT = 400  # seconds; a command still running then is killed and counted as a wait
QUIET = 0.15  # line silence before a command letter, seconds
WAIT_LIMIT = 30.0

# --------------------------------------------------------------------------------------------
# qvsim and the relay


class Sim:
    """One qvsim on its own link, with its log and a memory dump written when it stops."""

    def __init__(self, qvsim, folder, args, name="calc"):
        self.link = os.path.join(folder, name)
        self.log = os.path.join(folder, name + ".log")
        self.dump = os.path.join(folder, name + "-dump")
        argv = [qvsim, "--link", self.link, "--log", self.log, "--dump-tree", self.dump] + args
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        line = b""
        deadline = time.monotonic() + 10
        while b"\n" not in line:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                break
            chunk = os.read(self.proc.stdout.fileno(), 512)
            if not chunk:
                break
            line += chunk
        if not line.startswith(b"qvsim: ready"):
            self.stop()
            raise RuntimeError("qvsim did not start: %r" % line)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()

    def log_lines(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode("latin-1").splitlines()
        except OSError:
            return []


class LogWatch(threading.Thread):
    """Notes when a line starting with prefix first appears in a qvsim log."""

    def __init__(self, sim, prefix):
        super().__init__(daemon=True)
        self.sim, self.prefix, self.when, self.done = sim, prefix, None, False
        self.start()

    def run(self):
        while not self.done and self.when is None:
            if any(l.startswith(self.prefix) for l in self.sim.log_lines()):
                self.when = time.monotonic()
            time.sleep(0.05)


class Rule:
    """A fault at the index-th byte in one direction ('p2c' or 'c2p') after a trigger.

    trigger: (letter, occurrence) of a PC command letter, or None for the start of the line.
    p2c counts from the trigger byte itself (index 0), c2p from the calculator's next byte.
    action: 'flip' (xor mask), 'drop', or 'cut' (drop this byte and every later one).
    expect: the byte value the fault should hit; a miss is reported.
    """

    def __init__(self, direction, index, action, trigger=None, mask=0, expect=None):
        self.direction, self.index, self.action = direction, index, action
        self.trigger, self.mask, self.expect = trigger, mask, expect
        self.armed = trigger is None
        self.seen = 0
        self.count = 0
        self.hit = None  # (time, original byte)


class Relay(threading.Thread):
    def __init__(self, upstream, link, rules):
        super().__init__(daemon=True)
        self.up = os.open(upstream, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.up)
        self.master, self.slave = os.openpty()
        tty.setraw(self.master)
        tty.setraw(self.slave)
        self.link = link
        os.symlink(os.ttyname(self.slave), link)
        self.rules = rules
        self.commands = []  # (time, letter) of every PC command letter
        self.wake_r, self.wake_w = os.pipe()
        self.start()

    def close(self):
        os.write(self.wake_w, b"x")
        self.join(10)
        for fd in (self.up, self.master, self.slave, self.wake_r, self.wake_w):
            try:
                os.close(fd)
            except OSError:
                pass
        try:
            os.unlink(self.link)
        except OSError:
            pass

    def misses(self):
        out = []
        for r in self.rules:
            if r.hit is None:
                out.append("fault never fired")
            elif r.expect is not None and r.hit[1] != r.expect:
                out.append("fault hit 0x%02X, not 0x%02X" % (r.hit[1], r.expect))
        return out

    def commands_after(self, when):
        return [c for t, c in self.commands if t > when]

    def _command(self, now, letter):
        self.commands.append((now, chr(letter)))
        for r in self.rules:
            if not r.armed and r.trigger and r.trigger[0] == chr(letter):
                r.seen += 1
                if r.seen == r.trigger[1]:
                    r.armed, r.count = True, 0

    def _apply(self, now, direction, data):
        out = bytearray()
        for b in data:
            keep = True
            for r in self.rules:
                if r.direction != direction or not r.armed:
                    continue
                if r.count == r.index:
                    r.hit = (now, b)
                if r.count == r.index or (r.action == "cut" and r.count > r.index):
                    if r.action == "flip":
                        b ^= r.mask
                    else:
                        keep = False
                r.count += 1
            if keep:
                out.append(b)
        return bytes(out)

    @staticmethod
    def _write(fd, data):
        while data:
            n = os.write(fd, data)
            data = data[n:]

    def run(self):
        last = -1e9
        try:
            while True:
                ready = select.select([self.master, self.up, self.wake_r], [], [], 1.0)[0]
                if self.wake_r in ready:
                    return
                for fd in ready:
                    try:
                        data = os.read(fd, 4096)
                    except OSError:
                        data = b""
                    now = time.monotonic()
                    if not data:
                        if fd == self.up:  # the calculator is gone: so is the cable
                            os.close(self.slave)
                            os.close(self.master)
                            self.slave = self.master = -1
                            return
                        continue
                    if fd == self.master:
                        if now - last >= QUIET:
                            self._command(now, data[0])
                        self._write(self.up, self._apply(now, "p2c", data))
                    else:
                        self._write(self.master, self._apply(now, "c2p", data))
                    last = now
        except OSError:
            return


# --------------------------------------------------------------------------------------------
# running kestrix-cli


class Result:
    def __init__(self, rc, out, err, secs, timed_out):
        self.rc, self.out, self.err, self.secs, self.timed_out = rc, out, err, secs, timed_out

    def message(self):
        """The error text on one line, temp folders elided."""
        lines = [l.strip() for l in (self.err or "").splitlines() if l.strip()]
        errors = [i for i, l in enumerate(lines) if l.startswith("kestrix-cli:")]
        # the tool's own error and what follows it; else the last line (progress comes first)
        lines = lines[errors[0]:] if errors else lines[-1:]
        text = re.sub(r"/tmp/kestrix-faults-[^ ]*/", "<tmp>/", " / ".join(lines))
        return text if len(text) <= 160 else text[:90] + " ... " + text[-65:]


def run_cli(cli, folder, port, args, timeout=HARD_TIMEOUT, speed=None):
    cfg = os.path.join(folder, "config")
    os.makedirs(cfg, exist_ok=True)
    env = {"PATH": "/usr/bin:/bin", "KESTRIX_NO_SYSTEM_PORTS": "1", "XDG_CONFIG_HOME": cfg,
           "HOME": cfg, "LANG": "C.UTF-8"}
    argv = [cli, "--port", port] + (["--speed", str(speed)] if speed else []) + args
    start = time.monotonic()
    try:
        p = subprocess.run(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=timeout)
        return Result(p.returncode, p.stdout.decode("utf-8", "replace"),
                      p.stderr.decode("utf-8", "replace"), time.monotonic() - start, False)
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode("utf-8", "replace")
        err = (e.stderr or b"").decode("utf-8", "replace")
        return Result(None, out, err, time.monotonic() - start, True)


def same_object(got, ref):
    """got holds ref, and at most 9 zero bytes of block padding after it."""
    extra = got[len(ref):]
    return got[:len(ref)] == ref and len(extra) <= 9 and extra.count(0) == len(extra)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def judge(res, correct, left_wrong, limit=None, why=""):
    """The outcome of one try: ('exact' | 'clean' | 'wrong', note)."""
    note = why
    if res.timed_out:
        return "wrong", "killed after %d s %s" % (res.secs, note)
    if limit is not None and res.secs > limit:
        return "wrong", "waited %.0f s, exit %s: %s %s" % (res.secs, res.rc, res.message(), note)
    if res.rc == 0:
        if correct:
            return "exact", note
        return "wrong", "exit 0 " + note
    if left_wrong:
        return "wrong", "exit %s: %s; %s" % (res.rc, res.message() or "no message", note)
    if not res.message():
        return "wrong", "exit %s without a message %s" % (res.rc, note)
    return "clean", "exit %s: %s %s" % (res.rc, res.message(), note)


# --------------------------------------------------------------------------------------------
# fixtures


class Fixtures:
    """The demo memory as files, and the trees and files the cases load or send."""

    def __init__(self, qvsim, base):
        self.base = base
        folder = os.path.join(base, "demo")
        os.makedirs(folder)
        sim = Sim(qvsim, folder, [])
        sim.stop()
        self.demo = sim.dump
        self.big = read(os.path.join(self.demo, "BIG.qv"))
        x = read(os.path.join(self.demo, "X.qv"))
        # a 10 000-character string, cut from BIG with its length field rewritten
        mid = bytearray(self.big[:13 + 10000])
        length = 5 + 2 * 10000
        nibbles = [(length >> (4 * i)) & 0xF for i in range(5)]
        mid[10] = (mid[10] & 0x0F) | (nibbles[0] << 4)
        mid[11] = nibbles[1] | (nibbles[2] << 4)
        mid[12] = nibbles[3] | (nibbles[4] << 4)
        self.mid = bytes(mid)
        self.x = x
        # two neighbouring bytes from file byte 300 on whose bit 0 differ: flipping bit 0 of
        # both leaves the 8-bit sum of the block as it was
        self.twin = next(i for i in range(300, 1000) if (self.big[i] ^ self.big[i + 1]) & 1)
        self.timing_tree = self._tree("timing", {"MID.qv": self.mid, "BIG.qv": self.big})
        self.lots = self._tree("lots", {"LOTS/V%04d.qv" % i: x for i in range(1, 2001)})
        self.longs = self._tree("longs", {"A.qv": x, **{
            "LONG/%s%03d.qv" % ("N" * 97, i): x for i in range(1, 121)}})
        note = read(os.path.join(self.demo, "NOTE.qv"))
        far = bytearray(note)
        far[11], far[12] = 0xFF, 0xFF  # the string's length field far past the file's end
        self.damaged = {"Q7.qv": b"QVQVT1-", "FAR.qv": bytes(far), "Q4.qv": b"QVQV"}

    def _tree(self, name, files):
        root = os.path.join(self.base, name)
        for rel, data in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        return root


def tree_files(root):
    out = {}
    for folder, _, files in os.walk(root):
        for f in files:
            path = os.path.join(folder, f)
            out[os.path.relpath(path, root)] = read(path)
    return out


def compare_tree(saved_root, source_root):
    """(saved right, missing, damaged or extra) of a backup against the memory it copied."""
    source = tree_files(source_root)
    saved = tree_files(saved_root) if os.path.isdir(saved_root) else {}
    right = sum(1 for k, v in source.items() if k in saved and same_object(saved[k], v))
    missing = sum(1 for k in source if k not in saved)
    bad = [k for k, v in saved.items() if k not in source or not same_object(v, source[k])]
    return right, missing, bad


# --------------------------------------------------------------------------------------------
# the cases: each function runs one try in its own folder and returns (outcome, secs, note)


class Try:
    def __init__(self, ctx, folder):
        self.ctx, self.folder = ctx, folder
        self.sim = self.relay = None

    def start(self, sim_args=(), rules=None):
        self.sim = Sim(self.ctx.qvsim, self.folder, list(sim_args))
        self.port = self.sim.link
        if rules is not None:
            self.port = os.path.join(self.folder, "relay")
            self.relay = Relay(self.sim.link, self.port, rules)

    def cli(self, args, timeout=HARD_TIMEOUT):
        return run_cli(self.ctx.cli, self.folder, self.port, args, timeout)

    def stop(self):
        if self.relay:
            self.relay.close()
        if self.sim:
            self.sim.stop()

    def stored(self, name):
        return read(os.path.join(self.sim.dump, name + ".qv"))

    def misses(self):
        return "; ".join(self.relay.misses()) if self.relay else ""


def put_packet_len(name):
    return 2 + len(name) + 1


def case_get(ctx, t, sim_args=(), rules=None, limit=None):
    t.start(sim_args, rules)
    res = t.cli(["get", "BIG"])
    t.stop()
    got = read(os.path.join(t.folder, "BIG.qv"))
    right = got is not None and same_object(got, ctx.fx.big)
    left_wrong = got is not None and not right
    why = ("the file differs" if left_wrong else "") + " " + t.misses()
    return judge(res, right, left_wrong, limit, why.strip()) + (res.secs,)


def case_put(ctx, t, data, name, sim_args=(), rules=None, limit=None):
    path = os.path.join(t.folder, name + ".qv")
    with open(path, "wb") as f:
        f.write(data)
    t.start(sim_args, rules)
    res = t.cli(["put", name + ".qv"])
    t.stop()
    stored = t.stored(name)
    right = stored is not None and same_object(stored, data)
    damaged = stored is not None and not right
    told = damaged and name in res.err and "damaged" in res.err.lower()
    why = ("damaged on the calculator" + (", and said so" if told else ", the message does not say so")
           if damaged else ("not stored" if stored is None else "stored right"))
    why += (" " + t.misses()).rstrip()
    return judge(res, right, damaged and not told, limit, why) + (res.secs,)


def twin_rules_get(fx):
    i = fx.twin
    # after G: the ACK of the name packet, then STX, number, complement, data
    return [Rule("c2p", 4 + i, "flip", ("G", 2), 1, fx.big[i]),
            Rule("c2p", 5 + i, "flip", ("G", 2), 1, fx.big[i + 1])]


def twin_rules_put(fx, name, extra_block2=False):
    i = fx.twin
    # from P: the letter, the name packet, then STX, number, complement, data
    at = 1 + put_packet_len(name) + 3
    rules = [Rule("p2c", at + i, "flip", ("P", 1), 1, fx.big[i]),
             Rule("p2c", at + i + 1, "flip", ("P", 1), 1, fx.big[i + 1])]
    if extra_block2:  # one plain bit error in block 2 (sum mode: 1 check byte), seen and resent
        rules.append(Rule("p2c", at + 1024 + 1 + 3 + 10, "flip", ("P", 1), 0x10,
                          fx.big[1024 + 10]))
    return rules


def c1a(ctx, t, seed):
    return case_get(ctx, t, rules=twin_rules_get(ctx.fx))


def c1b(ctx, t, seed):
    return case_put(ctx, t, ctx.fx.big, "TWIN", rules=twin_rules_put(ctx.fx, "TWIN"))


def c1c(ctx, t, seed):
    return case_get(ctx, t, ["--twin-error", "2"])


def c1d(ctx, t, seed):
    return case_put(ctx, t, ctx.fx.big, "TWIN", ["--twin-error", "2"])


def listed_names(res, pattern):
    return [l for l in res.out.splitlines() if re.search(pattern, l)]


def c2a(ctx, t, seed):
    t.start(["--tree", ctx.fx.lots])
    res = t.cli(["ls", "LOTS"])
    t.stop()
    names = listed_names(res, r"\bV\d{4}\b")
    progress = ("Connecting", "Copying", "Received at", "sent at")
    others = [l for l in (res.out + res.err).splitlines()
              if l.strip() and l not in names and not any(p in l for p in progress)]
    whole = len(names) == 2000
    told = not whole and bool(others)
    why = "%d of 2000 listed%s" % (len(names), (", said: " + others[-1][:60]) if others else "")
    if res.rc == 0 and told:  # a listing shown as cut, with exit 0, is honest
        return "clean", why, res.secs
    return judge(res, whole, not whole and not told, None, why) + (res.secs,)


def backup_case(ctx, t, tree, sim_args=(), rules=None, limit=None, watch=None,
                timeout=HARD_TIMEOUT):
    t.start((["--tree", tree] if tree else []) + list(sim_args), rules)
    watcher = LogWatch(t.sim, watch) if watch else None
    res = t.cli(["backup", "bk"], timeout)
    end = time.monotonic()
    if watcher:
        watcher.done = True
    source = tree or ctx.fx.demo
    t.stop()
    right, missing, bad = compare_tree(os.path.join(t.folder, "bk"), source)
    why = "saved %d, missing %d%s" % (right, missing, (", damaged or extra: %s" % bad[:3]) if bad
                                      else "")
    fault_at = None
    if watcher and watcher.when:
        fault_at = watcher.when
    if t.relay:
        hits = [r.hit[0] for r in t.relay.rules if r.hit]
        if hits:
            fault_at = min(hits)
            why += ", %d commands after the silence" % len(t.relay.commands_after(fault_at))
        why += (" " + t.misses()).rstrip()
    if fault_at is not None:
        after = end - fault_at
        why += ", %.0f s after the fault" % after
        if limit is not None and after > limit and not res.timed_out:
            return "wrong", "waited %.0f s after the fault, exit %s, %s" % (
                after, res.rc, why), res.secs
    return judge(res, missing == 0 and not bad, bool(bad), None, why) + (res.secs,)


def c2b(ctx, t, seed):
    return backup_case(ctx, t, ctx.fx.longs)


def c2c(ctx, t, seed):
    return backup_case(ctx, t, ctx.fx.lots, timeout=6 * 3600)  # about 1.5 s a variable


def c3a(ctx, t, seed):
    return case_put(ctx, t, ctx.fx.big, "TWIN",
                    rules=twin_rules_put(ctx.fx, "TWIN", extra_block2=True))


def c3b(ctx, t, seed):
    return case_put(ctx, t, ctx.fx.mid, "NOISY", ["--noise", "0.001", "--seed", str(seed)])


def c3c(ctx, t, seed):
    return case_put(ctx, t, ctx.fx.big, "NOISY", ["--noise", "0.001", "--seed", str(seed)])


def damaged_put(ctx, t, name):
    data = ctx.fx.damaged[name]
    with open(os.path.join(t.folder, name), "wb") as f:
        f.write(data)
    t.start()
    res = t.cli(["--yes", "put", name])
    t.stop()
    stored = t.stored(name[:-3])
    why = "stored on the calculator" if stored is not None else "not stored"
    return judge(res, False, stored is not None, None, why) + (res.secs,)


def c4a(ctx, t, seed):
    return damaged_put(ctx, t, "Q7.qv")


def c4b(ctx, t, seed):
    return damaged_put(ctx, t, "FAR.qv")


def c4c(ctx, t, seed):
    return damaged_put(ctx, t, "Q4.qv")


def c5(ctx, t, seed):
    src = os.path.join(t.folder, "src")
    os.makedirs(src)
    for n in ("A.qv", "%.qv"):
        with open(os.path.join(src, n), "wb") as f:
            f.write(ctx.fx.x)
    t.start()
    res = t.cli(["restore", "src"])
    t.stop()
    a, empty = t.stored("A"), t.stored("%")
    a_ok = a is not None and same_object(a, ctx.fx.x)
    why = "A %s, the empty name %s" % ("stored" if a_ok else "not stored right",
                                        "stored" if empty is not None else "not stored")
    named = "%" in res.err or "empty" in res.err.lower()
    if res.rc not in (0, None) and not named:
        why += ", the message does not name it"
    return judge(res, a_ok and empty is not None, not a_ok or (res.rc != 0 and not named),
                 None, why) + (res.secs,)


INFO_VERSION = "QV XModem Server 2.1"
HOME_NAMES = ["GAMES", "MATH", "HELLO", "NOTE", "X", "Y", "BIG"]


def reply_case(ctx, t, command, rules):
    t.start(rules=rules)
    res = t.cli(command)
    t.stop()
    if command[0] == "info":
        right = INFO_VERSION in res.out
    else:
        words = set(res.out.replace("/", " ").split())
        right = all(n in words for n in HOME_NAMES)
    why = t.misses()
    return judge(res, right, False, WAIT_LIMIT, why) + (res.secs,)


def c6a(ctx, t, seed):
    return reply_case(ctx, t, ["info"], [Rule("c2p", 0, "flip", ("V", 1), 0x80, 0x00)])


def c6b(ctx, t, seed):
    return reply_case(ctx, t, ["ls"], [Rule("c2p", 0, "flip", ("L", 1), 0x80, 0x00)])


def c6c(ctx, t, seed):
    return reply_case(ctx, t, ["info"], [Rule("c2p", 0, "drop", ("V", 1), 0, 0x00)])


def c6d(ctx, t, seed):
    return reply_case(ctx, t, ["ls"], [Rule("c2p", 0, "drop", ("L", 1), 0, 0x00)])


def c7(ctx, t, seed):
    return case_get(ctx, t, ["--repeat-block", "3"], limit=WAIT_LIMIT)


def c8a(ctx, t, seed):
    return backup_case(ctx, t, None, ["--vanish-after", "5"], limit=WAIT_LIMIT,
                       watch="info vanish")


def c8b(ctx, t, seed):
    return backup_case(ctx, t, None, ["--stall-after", "5"], limit=WAIT_LIMIT,
                       watch="info stalled")


def c8c(ctx, t, seed):
    # the calculator goes silent for good 30 000 bytes into the line: inside BIG, the first
    # large variable of the walk (the small ones before it take about 1 500 bytes)
    return backup_case(ctx, t, None, rules=[Rule("c2p", 30000, "cut")], limit=WAIT_LIMIT)


def c9(ctx, t, seed):
    return reply_case(ctx, t, ["info"], [Rule("p2c", 0, "drop", ("V", 1), 0, ord("V"))])


# (id, title, function, seeds)
CASES = [
    ("1a", "get BIG, bit 0 of two bytes flipped, sum unchanged (relay)", c1a, [1, 2]),
    ("1b", "put BIG, bit 0 of two bytes flipped, sum unchanged (relay)", c1b, [1, 2]),
    ("1c", "get BIG, qvsim --twin-error 2 (block 2 refused, then twin errors)", c1c, [1, 2]),
    ("1d", "put BIG, qvsim --twin-error 2", c1d, [1, 2]),
    ("2a", "ls of a folder of 2000 variables", c2a, [1]),
    ("2b", "backup, a folder of 120 long names (listing cut)", c2b, [1]),
    ("3a", "put BIG, twin errors in block 1 and a seen error in block 2 (relay)", c3a, [1, 2]),
    ("3b", "put 10 KB, qvsim --noise 0.001 (seeds 1-6)", c3b, [1, 2, 3, 4, 5, 6]),
    ("3c", "put BIG, qvsim --noise 0.001 (seeds 1-4)", c3c, [1, 2, 3, 4]),
    ("4a", "put a file of only QVQVT1-", c4a, [1]),
    ("4b", "put a string whose length field runs far past the file", c4b, [1]),
    ("4c", "put --yes a file of only QVQV", c4c, [1]),
    ("5", "restore of a folder holding %.qv and A.qv", c5, [1]),
    ("6a", "info, high bit of the V reply's length flipped (relay)", c6a, [1]),
    ("6b", "ls, high bit of the listing's length flipped (relay)", c6b, [1]),
    ("6c", "info, first length byte of the V reply lost (relay)", c6c, [1]),
    ("6d", "ls, first length byte of the listing lost (relay)", c6d, [1]),
    ("7", "get BIG, qvsim --repeat-block 3 (one lost ACK)", c7, [1, 2]),
    ("8a", "backup, qvsim --vanish-after 5 (inside BIG)", c8a, [1]),
    ("8b", "backup, qvsim --stall-after 5 (inside BIG)", c8b, [1]),
    ("8c", "backup, calculator silent for good inside BIG (relay)", c8c, [1]),
    ("9", "info, the single V byte lost (relay)", c9, [1, 2]),
]
FULL_CASES = [("2c", "backup of a folder of 2000 variables (long)", c2c, [1])]


class Context:
    def __init__(self, cli, qvsim, base):
        self.cli, self.qvsim, self.base = cli, qvsim, base
        self.fx = Fixtures(qvsim, base)


def one_try(ctx, case, seed):
    cid, _, fn, _ = case
    folder = tempfile.mkdtemp(prefix="case%s-%d-" % (cid, seed), dir=ctx.base)
    t = Try(ctx, folder)
    try:
        outcome, note, secs = fn(ctx, t, seed)
    except Exception as e:  # a harness failure is shown, never counted as a result
        t.stop()
        outcome, note, secs = "error", "harness: %s" % e, 0.0
    print("  %-3s seed %d: %-5s %6.1f s  %s" % (cid, seed, outcome, secs, note),
          file=sys.stderr, flush=True)
    return outcome, note, secs


def fmt_time(times):
    med = statistics.median(times)
    if max(times) - min(times) < 0.5:
        return "%.1f" % med
    return "%.1f (%.1f-%.1f)" % (med, min(times), max(times))


def run_cases(ctx, cases, jobs):
    work = [(c, s) for c in cases for s in c[3]]
    # the long waits first, so they overlap the rest
    work.sort(key=lambda w: 0 if w[0][0][0] in "682" else 1)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {(c[0], s): pool.submit(one_try, ctx, c, s) for c, s in work}
        results = {k: f.result() for k, f in futures.items()}
    lines = ["%-4s %-68s %5s %5s %6s %5s  %-16s %s" % (
        "case", "what", "tries", "exact", "clean", "wrong", "time s", "what happened")]
    for cid, title, _, seeds in cases:
        rs = [results[(cid, s)] for s in seeds]
        count = {k: sum(1 for r in rs if r[0] == k) for k in ("exact", "clean", "wrong", "error")}
        notes = []
        for r in rs:
            n = "%s: %s" % (r[0], r[1]) if r[1] else r[0]
            if n not in notes:
                notes.append(n)
        errors = " (harness errors: %d)" % count["error"] if count["error"] else ""
        lines.append("%-4s %-68s %5d %5d %6d %5d  %-16s %s%s" % (
            cid, title, len(rs), count["exact"], count["clean"], count["wrong"],
            fmt_time([r[2] for r in rs]), " | ".join(notes), errors))
    return lines


# --------------------------------------------------------------------------------------------
# timing


def timing_try(ctx, baud, op, name, start_byte, rep):
    folder = tempfile.mkdtemp(prefix="time-%s-%s-%d-" % (op, baud, rep), dir=ctx.base)
    args = ["--tree", ctx.fx.timing_tree, "--baud", str(baud)]
    if start_byte:
        args += ["--start-byte", start_byte]
    sim = Sim(ctx.qvsim, folder, args)
    try:
        if op == "info":
            cmd = ["info"]
        elif op == "get":
            cmd = ["get", name]
        else:
            data = ctx.fx.mid if name == "MID" else ctx.fx.big
            with open(os.path.join(folder, "P" + name + ".qv"), "wb") as f:
                f.write(data)
            cmd = ["put", "P" + name + ".qv"]
        res = run_cli(ctx.cli, folder, sim.link, cmd, speed=baud, timeout=900)
    finally:
        sim.stop()
    ok = res.rc == 0
    if op == "get":
        got = read(os.path.join(folder, name + ".qv"))
        ok = ok and got is not None and same_object(got, ctx.fx.mid if name == "MID"
                                                    else ctx.fx.big)
    elif op == "put":
        stored = read(os.path.join(sim.dump, "P" + name + ".qv"))
        ok = ok and stored is not None and same_object(
            stored, ctx.fx.mid if name == "MID" else ctx.fx.big)
    print("  %s %s %s %s #%d: %.2f s %s" % (op, name, baud, start_byte or "", rep, res.secs,
                                          "" if ok else "NOT RIGHT: " + res.message()),
          file=sys.stderr, flush=True)
    return res.secs, ok


def run_timing(ctx, jobs):
    rows = [("info (connect)", "info", "", None)]
    rows += [("get 10 013 B", "get", "MID", None), ("get 70 013 B", "get", "BIG", None),
             ("put 10 013 B, calculator asks sum", "put", "MID", None),
             ("put 70 013 B, calculator asks sum", "put", "BIG", None),
             ("put 10 013 B, calculator asks CRC", "put", "MID", "C"),
             ("put 70 013 B, calculator asks CRC", "put", "BIG", "C")]
    bauds = [9600, 115200]
    work = [(b, r, rep) for b in bauds for r in rows for rep in range(3)]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        fut = {(b, r[0], rep): pool.submit(timing_try, ctx, b, r[1], r[2], r[3], rep)
               for b, r, rep in work}
        res = {k: f.result() for k, f in fut.items()}
    lines = ["%-36s %18s %18s   (median of 3, seconds, whole command)" % (
        "clean copy", "9600 baud", "115200 baud")]
    for r in rows:
        cells = []
        for b in bauds:
            times = [res[(b, r[0], rep)][0] for rep in range(3)]
            bad = sum(1 for rep in range(3) if not res[(b, r[0], rep)][1])
            cells.append("%.2f" % statistics.median(times) + (" (%d not right)" % bad if bad
                                                              else ""))
        lines.append("%-36s %18s %18s" % (r[0], cells[0], cells[1]))
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", required=True, help="the kestrix-cli to measure")
    ap.add_argument("--qvsim", required=True, help="the qvsim to run against")
    ap.add_argument("--mode", choices=["cases", "timing", "all"], default="all")
    ap.add_argument("--jobs", type=int, default=8, help="tries run at once (default 8)")
    ap.add_argument("--only", default="", help="comma-separated case ids, e.g. 1a,6b")
    ap.add_argument("--full", action="store_true",
                    help="also the backup of 2000 variables (about 20 minutes or more)")
    ap.add_argument("--keep", action="store_true", help="keep the temp folders")
    args = ap.parse_args()
    cli, qvsim = os.path.abspath(args.cli), os.path.abspath(args.qvsim)
    base = tempfile.mkdtemp(prefix="kestrix-faults-")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    started = time.monotonic()
    try:
        ctx = Context(cli, qvsim, base)
        out = ["kestrix-cli: %s" % cli, "qvsim: %s" % qvsim]
        if args.mode in ("cases", "all"):
            cases = CASES + (FULL_CASES if args.full else [])
            if args.only:
                wanted = set(args.only.split(","))
                cases = [c for c in CASES + FULL_CASES if c[0] in wanted]
            out += ["", "Fault cases (twin errors at file bytes %d and %d)" % (
                ctx.fx.twin, ctx.fx.twin + 1)]
            out += run_cases(ctx, cases, args.jobs)
        if args.mode in ("timing", "all"):
            out += ["", "Clean copies"] + run_timing(ctx, min(args.jobs, 6))
        out += ["", "harness wall time: %.0f s" % (time.monotonic() - started)]
        print("\n".join(out))
    finally:
        if args.keep:
            print("temp folders kept in " + base, file=sys.stderr)
        else:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
