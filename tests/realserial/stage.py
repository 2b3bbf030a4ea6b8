#!/usr/bin/env python3
"""Drives the real-serial-driver stage: one QEMU guest, kestrix-cli inside it on /dev/ttyS1
(the 8250 UART) and /dev/ttyUSB0 (QEMU's FTDI adapter, ftdi_sio), qvsim on the host end.

Each serial line runs from a QEMU socket chardev through a relay here to a qvsim's
pseudo-terminal. The relay can switch calculators, and it is the cable: closing its socket
unplugs the USB adapter at once (and leaves the UART silent, as a pulled cable does), connecting
again plugs it back. The guest runs one command a case and prints markers; nothing here sleeps
for a fixed time, every wait is for a marker or a state with a deadline.

Prints one line a check and "N passed, N failed" at the end; exit status 1 when any failed or
the guest could not run.
"""

import argparse
import gzip
import hashlib
import os
import re
import selectors
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import tty

BOOT_LIMIT = 120  # seconds from QEMU's start to the guest's first marker
CASE_LIMIT = 120  # seconds for one command in the guest
USB_SERIAL = "KX0001"
WATCH_SERIAL = "KXWATCH"
USB_BY_ID = f"/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_{USB_SERIAL}-if00-port0"
GET_NAMES = ["BIG", "NOTE", "X", "GAMES/ARCADE/PONG", "MATH/PRIMES"]
PUT_FILES = [("BIG.qv", "BIGCOPY.qv"), ("NOTE.qv", "MEMO.qv")]  # copies under new names
PULL_BYTES = 8 * 1024  # the cable is pulled once this much of a copy has passed

passed = 0
failed = 0
report_lock = threading.Lock()


def say(text):
    print(f"realserial: {text}", flush=True)


def check(ok, what, detail=""):
    global passed, failed
    with report_lock:
        return _check(ok, what, detail)


def _check(ok, what, detail):
    global passed, failed
    if ok:
        passed += 1
        say(f"ok   {what}")
    else:
        failed += 1
        say(f"FAIL {what}" + (f": {detail}" if detail else ""))
    return ok


class StageError(Exception):
    pass


# ---------------------------------------------------------------------------------------------


class Qvsim:
    """A calculator on a pseudo-terminal: qvsim --link PATH, logging to PATH.log."""

    running = []  # every one started, stopped at the end whatever happened
    closing = False  # set at the end: no more may start
    lock = threading.Lock()

    def __init__(self, binary, link, *args):
        self.link = link
        self.log = link + ".log"
        with Qvsim.lock:
            if Qvsim.closing:
                raise StageError("the stage is ending")
            self.proc = subprocess.Popen([binary, "--link", link, "--log", self.log, *args],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, text=True)
            Qvsim.running.append(self)
        line = self.proc.stdout.readline()
        if not line.startswith("qvsim: ready"):
            raise StageError(f"qvsim did not start: {line.strip()}")

    def wait_log(self, prefix, timeout=90):
        """Waits until the calculator has logged a line starting with prefix."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.log, errors="replace") as f:
                if any(line.startswith(prefix) for line in f):
                    return True
            time.sleep(0.1)
        raise StageError(f"the calculator did not log '{prefix}' within {timeout} s")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Relay:
    """The cable between a QEMU socket chardev and a calculator's pseudo-terminal."""

    def __init__(self, socket_path):
        self.socket_path = socket_path
        self.sock = None
        self.pty = None
        self.pty_path = None
        self.idle = {}  # the calculators no longer attached: path -> descriptor
        self.lock = threading.Lock()
        self.counts = {"to_guest": 0, "to_calc": 0}
        self.pull_after = None  # (direction, bytes): pull the cable once that many have passed
        self.pulled_at = None
        self.pulled = threading.Event()
        self.wake_r, self.wake_w = os.pipe()
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def plug(self, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(self.socket_path)
                break
            except OSError:
                s.close()
                if time.monotonic() > deadline:
                    raise StageError(f"cannot connect to QEMU's {self.socket_path}")
                time.sleep(0.05)  # QEMU is still creating its socket
        s.setblocking(False)
        with self.lock:
            self.sock = s
            self.pulled.clear()
        os.write(self.wake_w, b"x")

    def unplug(self):
        with self.lock:
            self._close_socket()
        os.write(self.wake_w, b"x")

    def attach(self, pty_path):
        """Connects the calculator end to a qvsim's pseudo-terminal (None: no calculator). The
        calculator left behind stays held, its bytes read and dropped: like a calculator whose
        cable was pulled out, it may go on sending until it gives up."""
        with self.lock:
            if self.pty is not None:
                self.idle[self.pty_path] = self.pty
                self.pty = None
            self.pty_path = pty_path
            if pty_path in self.idle:
                self.pty = self.idle.pop(pty_path)
            elif pty_path:
                fd = os.open(pty_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
                tty.setraw(fd)
                self.pty = fd
        os.write(self.wake_w, b"x")

    def arm_pull(self, direction, after_bytes):
        with self.lock:
            self.counts = {"to_guest": 0, "to_calc": 0}
            self.pull_after = (direction, after_bytes)
            self.pulled.clear()

    def _close_socket(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None
            self.pulled_at = time.monotonic()

    def _run(self):
        sel = selectors.DefaultSelector()
        while self.running:
            with self.lock:
                fds = {"wake": self.wake_r}
                if self.sock is not None:
                    fds["sock"] = self.sock.fileno()
                if self.pty is not None:
                    fds["pty"] = self.pty
                for fd in self.idle.values():
                    fds[f"idle{fd}"] = fd
            for key in list(sel.get_map().values()):
                sel.unregister(key.fileobj)
            for name, fd in fds.items():
                sel.register(fd, selectors.EVENT_READ, name)
            for key, _ in sel.select():
                name = key.data
                if name == "wake":
                    os.read(self.wake_r, 64)
                    continue
                with self.lock:
                    try:
                        if name == "sock" and self.sock is not None:
                            data = self.sock.recv(4096)
                            if not data:
                                self._close_socket()
                            elif self.pty is not None:
                                os.write(self.pty, data)
                                self._count("to_calc", len(data))
                        elif name.startswith("idle"):
                            if not os.read(key.fd, 4096):
                                raise OSError("closed")
                        elif name == "pty" and self.pty is not None:
                            data = os.read(self.pty, 4096)
                            if self.sock is not None and data:
                                self.sock.sendall(data)
                                self._count("to_guest", len(data))
                    except (BlockingIOError, InterruptedError):
                        pass
                    except OSError:
                        # The calculator's pseudo-terminal closed, or QEMU's end: the data of
                        # that moment is lost, as on a real cable.
                        if name.startswith("idle"):
                            os.close(key.fd)
                            self.idle = {p: fd for p, fd in self.idle.items() if fd != key.fd}
                break  # the sets of descriptors may have changed

    def _count(self, direction, n):
        self.counts[direction] += n
        if self.pull_after and self.pull_after[0] == direction and \
                self.counts[direction] >= self.pull_after[1]:
            self.pull_after = None
            self._close_socket()
            self.pulled.set()


class Monitor:
    """QEMU's human monitor on a Unix socket."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        deadline = time.monotonic() + 10
        while True:
            try:
                self.sock.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise StageError("cannot reach QEMU's monitor")
                time.sleep(0.05)
        self._read_prompt()

    def _read_prompt(self):
        data = b""
        self.sock.settimeout(30)
        while not data.endswith(b"(qemu) "):
            chunk = self.sock.recv(4096)
            if not chunk:
                raise StageError("QEMU's monitor closed")
            data += chunk
        return data.decode(errors="replace")

    def command(self, line):
        self.sock.sendall(line.encode() + b"\n")
        reply = self._read_prompt()
        # The monitor echoes the line; what follows it is the answer.
        return reply.split("\n", 1)[1].rsplit("(qemu)", 1)[0].strip() if "\n" in reply else ""


class Guest:
    """The QEMU guest: its console is the command line, its output the markers."""

    def __init__(self, args, work):
        self.lines = []
        self.cond = threading.Condition()
        self.send_lock = threading.Lock()
        self.log = open(os.path.join(work, "console.log"), "w")
        self.mon_path = os.path.join(work, "monitor.sock")
        self.s1_path = os.path.join(work, "ttyS1.sock")
        self.u0_path = os.path.join(work, "ttyUSB0.sock")
        for p in (self.mon_path, self.s1_path, self.u0_path):
            if os.path.exists(p):
                os.unlink(p)
        initrd = os.path.join(work, "initrd.cpio.gz")
        cmd = [
            "qemu-system-x86_64", "-accel", "tcg", "-m", "512", "-smp", "1", "-nodefaults",
            "-no-reboot", "-display", "none", "-kernel", args.kernel, "-initrd", initrd,
            "-append", "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init",
            "-serial", "stdio",
            "-monitor", f"unix:{self.mon_path},server=on,wait=off",
            "-chardev", f"socket,id=c1,path={self.s1_path},server=on,wait=off",
            "-device", "isa-serial,chardev=c1,index=1",
            "-device", "qemu-xhci,id=xhci",
            "-chardev", f"socket,id=c2,path={self.u0_path},server=on,wait=off",
            "-device", f"usb-serial,chardev=c2,bus=xhci.0,serial={USB_SERIAL},id=u0",
        ]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()
        self.stderr = b""
        self.stderr_thread = threading.Thread(target=self._read_stderr, daemon=True)
        self.stderr_thread.start()

    def ended(self):
        """What QEMU said as it ended (its last line on standard error), or None while it runs."""
        if self.proc.poll() is None:
            return None
        self.stderr_thread.join(5)
        lines = self.stderr.decode(errors="replace").strip().splitlines()
        return lines[-1] if lines else f"it exited with status {self.proc.returncode}"

    def wait_started(self, timeout=30):
        """Waits until QEMU has made its sockets; fails with QEMU's own words if it ended."""
        deadline = time.monotonic() + timeout
        while not all(os.path.exists(p) for p in (self.mon_path, self.s1_path, self.u0_path)):
            if self.ended() is not None:
                raise StageError(f"QEMU cannot run: {self.ended()}")
            if time.monotonic() > deadline:
                raise StageError(f"QEMU cannot run: no sockets within {timeout} s")
            time.sleep(0.05)

    def _read(self):
        buf = b""
        while True:
            chunk = self.proc.stdout.read1(4096)
            if not chunk:
                break
            buf += chunk
            *complete, buf = buf.split(b"\n")
            with self.cond:
                for raw in complete:
                    line = raw.decode(errors="replace").rstrip("\r")
                    self.log.write(line + "\n")
                    self.lines.append((time.monotonic(), line))
                self.log.flush()
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def _read_stderr(self):
        self.stderr = self.proc.stderr.read()

    def mark(self):
        with self.cond:
            return len(self.lines)

    def wait_line(self, pattern, since=0, timeout=CASE_LIMIT):
        """The first console line from index `since` matching the regex: (index, time, match)."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for i in range(since, len(self.lines)):
                    m = rx.search(self.lines[i][1])
                    if m:
                        return i, self.lines[i][0], m
                since = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0 and timeout == 0:
                    raise StageError(f"no '{pattern}' among the guest's lines")
                if left <= 0:
                    raise StageError(f"no '{pattern}' from the guest within {timeout} s")
                if self.proc.poll() is not None:
                    raise StageError(f"QEMU ended: {self.ended()}")
                self.cond.wait(min(left, 0.5))

    def send(self, line):
        with self.send_lock:
            self.proc.stdin.write(line.encode() + b"\n")
            self.proc.stdin.flush()

    def run(self, name, command, shell=False, timeout=CASE_LIMIT):
        """Runs one case in the guest, beside any other running there; returns (status,
        output lines, standard error lines, [elapsed, user, system], the time it ended)."""
        start = self.mark()
        self.send(f"s {name} {shlex.quote(command)} &" if shell else f"c {name} {command} &")
        j, end, m = self.wait_line(rf"^@@E {re.escape(name)} (\d+)$", start, timeout)
        i, _, _ = self.wait_line(rf"^@@B {re.escape(name)}$", start, 0)
        with self.cond:
            body = [line for _, line in self.lines[i + 1:j]]
        out = [b for b in body if not b.startswith(("E: ", "@@T"))]
        err = [b[3:] for b in body if b.startswith("E: ")]
        times = next((b.split()[1:] for b in body if b.startswith("@@T")), [])
        return int(m.group(1)), out, err, [float(t) for t in times if re.match(r"^[\d.]+$", t)], end

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.send("poweroff -f")
                self.proc.wait(timeout=10)
            except Exception:
                self.proc.kill()
                self.proc.wait()


# ---------------------------------------------------------------------------------------------


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tree_files(root):
    """{relative path: sha256} of every file below root."""
    found = {}
    for folder, _, files in os.walk(root):
        for f in files:
            path = os.path.join(folder, f)
            found[os.path.relpath(path, root)] = sha256(path)
    return found


def host_cli(args, port, *words, expect=0):
    """kestrix-cli on the host over a pseudo-terminal: (status, seconds, stderr)."""
    env = dict(os.environ, KESTRIX_NO_SYSTEM_PORTS="1", KESTRIX_EXTRA_PORTS=port,
               XDG_CONFIG_HOME=os.path.join(args.work, "xdg"))
    start = time.monotonic()
    r = subprocess.run([args.cli, "--port", port, "--yes", "-q", *words], env=env,
                       capture_output=True, text=True, timeout=180)
    if r.returncode != expect:
        raise StageError(f"kestrix-cli {' '.join(words)} over a pty: status {r.returncode}: "
                         f"{r.stderr.strip()}")
    return r.stdout, time.monotonic() - start


class Reference:
    """The same commands over a pseudo-terminal on the host, while the guest boots: the listing,
    the copies from the calculator, the calculator's memory after the copies to it, and how long
    a get and a put take to fail when the calculator falls silent in the middle."""

    def __init__(self, args):
        self.args = args
        self.error = None
        self.silent = {}
        self.threads = [threading.Thread(target=self._guarded, args=(f,), daemon=True)
                        for f in (self._copies, self._silent_get, self._silent_put)]
        for t in self.threads:
            t.start()

    def _guarded(self, work):
        try:
            work()
        except Exception as e:  # reported when the results are asked for
            self.error = e

    def result(self):
        for t in self.threads:
            t.join()
        if self.error:
            raise StageError(f"the reference over a pty failed: {self.error}")
        return self

    def _folder(self, name):
        path = os.path.join(self.args.work, "ref", name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def _copies(self):
        ref = self._folder("copies")
        sim = Qvsim(self.args.qvsim, os.path.join(ref, "calc"), "--demo", "--dump-tree",
                    os.path.join(ref, "dump"))
        try:
            port = sim.link
            self.listing, _ = host_cli(self.args, port, "ls", "-R")
            got = os.path.join(ref, "got")
            os.makedirs(got)
            host_cli(self.args, port, "get", *GET_NAMES, "-o", got)
            self.got = tree_files(got)
            data = os.path.join(ref, "data")
            os.makedirs(data)
            for name, new in PUT_FILES:
                shutil.copyfile(os.path.join(got, name), os.path.join(data, new))
            host_cli(self.args, port, "put", *[os.path.join(data, new) for _, new in PUT_FILES],
                     "--to", "MATH")
        finally:
            sim.stop()
        self.dump = tree_files(os.path.join(ref, "dump"))

    def _silent(self, name, *words):
        ref = self._folder(name)
        sim = Qvsim(self.args.qvsim, os.path.join(ref, "calc"), "--demo", "--stall-after",
                    str(PULL_BYTES // 1024))
        try:
            _, self.silent[name] = host_cli(self.args, sim.link, *words, expect=1)
        finally:
            sim.stop()

    def _silent_get(self):
        self._silent("get", "get", "BIG", "-o", self._folder("silent-got"))

    def _silent_put(self):
        self._silent("put", "put", os.path.join(self.args.root, "data", "BIG.qv"))


def demo_object(args):
    """The demo calculator's BIG as an object file in the guest's /data, for the cable pull in
    the middle of a put: qvsim writes its memory out as it stops."""
    folder = os.path.join(args.work, "demo")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    Qvsim(args.qvsim, os.path.join(folder, "calc"), "--demo", "--dump-tree",
          os.path.join(folder, "tree")).stop()
    os.makedirs(os.path.join(args.root, "data"), exist_ok=True)
    shutil.copyfile(os.path.join(folder, "tree", "BIG.qv"),
                    os.path.join(args.root, "data", "BIG.qv"))


def pack_initrd(args):
    out = os.path.join(args.work, "initrd.cpio.gz")
    files = subprocess.run("find . | LC_ALL=C sort", shell=True, cwd=args.root, check=True,
                           capture_output=True).stdout
    cpio = subprocess.run(["cpio", "-o", "-H", "newc", "--quiet"], cwd=args.root, input=files,
                          check=True, capture_output=True).stdout
    with open(out, "wb") as f:
        f.write(gzip.compress(cpio, 1))


# ---------------------------------------------------------------------------------------------


class Line:
    """One serial line of the guest and the host end behind it."""

    def __init__(self, label, port, relay, replug):
        self.label = label
        self.port = port
        self.relay = relay
        self.replug = replug


def guest_sums(guest, name, folder):
    status, out, err, _, _ = guest.run(name, f"cd {folder} && find . -type f | sort | "
                                       "xargs -r sha256sum", shell=True)
    got = {}
    for line in out:
        digest, path = line.split(None, 1)
        got[os.path.normpath(path)] = digest
    return got


def pull(guest, line, direction, command, leftovers, ref):
    """A copy with the cable pulled once PULL_BYTES have passed: exit 1 with the connection
    error, nothing left behind, no spinning; on the USB adapter within 3 s of the pull, on the
    UART (which cannot tell a pulled cable from a silent calculator) no later than the same
    silence over a pty."""
    label = line.label
    line.relay.arm_pull("to_guest" if direction == "get" else "to_calc", PULL_BYTES)
    status, out, err, times, end = guest.run(f"{label}-pull-{direction}", command)
    pulled = line.relay.pulled.is_set()
    check(pulled, f"{label}: the cable is pulled in the middle of the {direction}")
    check(status == 1 and any("connection error" in e.lower() for e in err),
          f"{label}: the {direction} exits 1 with the connection error",
          f"status {status}: " + " | ".join(err))
    if pulled:
        after = end - line.relay.pulled_at
        cpu = sum(times[1:]) if len(times) == 3 else -1
        say(f"     {label}: the {direction} ended {after:.2f} s after the pull, using "
            f"{cpu:.2f} s of CPU in {times[0] if times else -1:.2f} s")
        if line.label == "ttyUSB0":
            check(after < 3.0, f"{label}: the {direction} ends within 3 s of the pull",
                  f"{after:.2f} s")
        else:
            limit = ref.silent[direction] + 5
            check(after < limit, f"{label}: the {direction} ends no later than the same silence "
                  f"over a pty ({ref.silent[direction]:.1f} s)", f"{after:.2f} s")
        check(0 <= cpu < 0.2 * max(times[0], 1.0), f"{label}: the {direction} does not spin",
              f"{cpu:.2f} s of CPU in {times[0]:.2f} s")
    st, out, _, _, _ = guest.run(f"{label}-pull-{direction}-left", f"ls -A {leftovers}",
                                 shell=True)
    check(st == 0 and out == [], f"{label}: no partial or temporary file after the {direction}",
          str(out))


def device_cases(args, guest, line, ref):
    """Everything on one serial line. The cable pulls come first: a calculator whose copy broke
    off keeps trying for a while, and the copies run meanwhile; the next command on each of those
    calculators is tried once it has given up."""
    label, port = line.label, line.port
    sims = os.path.join(args.work, label)
    shutil.rmtree(sims, ignore_errors=True)
    os.makedirs(sims)
    cli = f"kestrix-cli --port {port} --yes"
    data = f"/tmp/{label}-data"

    # Cable pulls, each on its own calculator.
    t0 = time.monotonic()
    dest = f"/tmp/{label}-pulled"
    guest.run(f"{label}-pull-prepare", f"mkdir -p {dest} {data} && cp /data/BIG.qv {data}/",
              shell=True)
    calc_get = Qvsim(args.qvsim, os.path.join(sims, "calc-get"), "--demo")
    line.relay.attach(calc_get.link)
    pull(guest, line, "get", f"{cli} -q get BIG -o {dest}", dest, ref)
    calc_put = Qvsim(args.qvsim, os.path.join(sims, "calc-put"), "--demo")
    line.relay.attach(calc_put.link)
    line.replug()
    pull(guest, line, "put", f"{cli} -q put {data}/BIG.qv", dest, ref)
    line.relay.attach(None)
    line.replug()
    say(f"     {label}: the cable pulls took {time.monotonic() - t0:.1f} s")

    # One calculator for the copies, its memory dumped when it stops.
    t0 = time.monotonic()
    calc = Qvsim(args.qvsim, os.path.join(sims, "calc"), "--demo", "--dump-tree",
                 os.path.join(sims, "dump"))
    line.relay.attach(calc.link)
    st, out, err, _, _ = guest.run(f"{label}-info", f"{cli} info")
    check(st == 0 and out != [], f"{label}: connect and identify (the first command after a "
          "re-plug)", " | ".join(err))
    st, out, err, _, _ = guest.run(f"{label}-ls", f"{cli} -q ls -R")
    check(st == 0 and "\n".join(out) == ref.listing.rstrip("\n"),
          f"{label}: ls -R as over a pty", " | ".join(err) or "\n".join(out))
    got = f"/tmp/{label}-got"
    st, out, err, _, _ = guest.run(f"{label}-get", f"mkdir -p {got} && {cli} -q get "
                                   f"{' '.join(GET_NAMES)} -o {got}", shell=True)
    sums = guest_sums(guest, f"{label}-get-sums", got) if st == 0 else {}
    check(st == 0 and sums == ref.got, f"{label}: get is byte-exact, as over a pty",
          " | ".join(err) or f"{sums} != {ref.got}")
    copies = " && ".join(f"cp {got}/{name} {data}/{new}" for name, new in PUT_FILES)
    st, out, err, _, _ = guest.run(
        f"{label}-put", f"{copies} && {cli} -q put "
        f"{' '.join(f'{data}/{new}' for _, new in PUT_FILES)} --to MATH", shell=True)
    check(st == 0, f"{label}: put", " | ".join(err))
    st, out, err, _, _ = guest.run(f"{label}-backup", f"{cli} -q backup /tmp/{label}-backup")
    check(st == 0, f"{label}: backup", " | ".join(err))
    line.relay.attach(None)
    calc.stop()
    dump = tree_files(os.path.join(sims, "dump"))
    check(dump == ref.dump,
          f"{label}: put is byte-exact (the calculator's memory as after the same put over a pty)")

    # Restore into an empty calculator.
    empty = os.path.join(sims, "empty")
    os.makedirs(empty)
    calc = Qvsim(args.qvsim, os.path.join(sims, "calc-empty"), "--tree", empty, "--dump-tree",
                 os.path.join(sims, "restored"))
    line.relay.attach(calc.link)
    st, out, err, _, _ = guest.run(f"{label}-restore", f"{cli} -q restore /tmp/{label}-backup")
    check(st == 0, f"{label}: restore", " | ".join(err))
    line.relay.attach(None)
    calc.stop()
    check(tree_files(os.path.join(sims, "restored")) == dump,
          f"{label}: backup then restore into an empty calculator gives the same tree")
    say(f"     {label}: the copies took {time.monotonic() - t0:.1f} s")

    # The calculators whose copies broke off, once they have given up.
    for calc, direction, gave_up in ((calc_get, "get", "info send failed"),
                                     (calc_put, "put", "info receive failed")):
        calc.wait_log(gave_up)
        line.relay.attach(calc.link)
        st, out, err, _, _ = guest.run(f"{label}-after-{direction}", f"{cli} info")
        check(st == 0, f"{label}: the next command works on the calculator whose {direction} "
              "broke off", " | ".join(err))
    with open(calc_put.log, errors="replace") as f:
        stored = [entry.strip() for entry in f if entry.startswith("stored ")]
    check(stored == [], f"{label}: the calculator stored nothing of the broken put", str(stored))

    # Another program holds the port (microcom, with its UUCP lock file).
    device = "/dev/ttyUSB0" if label == "ttyUSB0" else port
    st, out, err, _, _ = guest.run(
        f"{label}-in-use",
        f"sleep 60 | microcom -s 9600 {device} > /dev/null 2>&1 & mc=$!; "
        f"for i in $(seq 200); do [ -e /var/lock/LCK..{device[5:]} ] && break; usleep 50000; "
        f"done; echo holder=$mc; {cli} info; rc=$?; kill $mc; exit $rc", shell=True)
    holder = next((o.split("=", 1)[1] for o in out if o.startswith("holder=")), "?")
    check(st == 1 and any(f"is in use by another program (process {holder}, microcom)" in e
                          for e in err),
          f"{label}: a port in use gives the message naming its holder", " | ".join(err))
    line.relay.attach(None)
    calc_get.stop()
    calc_put.stop()


def ports_cases(guest):
    st, out, err, _, _ = guest.run("ports", "kestrix-cli ports")
    check(st == 0 and USB_BY_ID in out and "/dev/ttyS1" in out,
          "ports lists the adapter by its by-id name, and the UART", " | ".join(out + err))
    st, out, err, _, _ = guest.run("ports-json", "kestrix-cli ports --json")
    text = "\n".join(out)
    want = (f'"by_id": "{USB_BY_ID}"', '"device": "/dev/ttyUSB0"', '"vendor_id": "0403"',
            '"product_id": "6001"', f'"serial": "{USB_SERIAL}"')
    check(st == 0 and all(w in text for w in want),
          "ports --json gives the by-id name and the adapter's vendor, product and serial", text)


def watch_cases(args, guest, monitor):
    """ports --watch while a USB adapter is added and removed through the monitor."""
    watch_sock = os.path.join(args.work, "watch.sock")
    for flag in ("", " --json"):
        if os.path.exists(watch_sock):
            os.unlink(watch_sock)
        start = guest.mark()
        guest.send(f"(kestrix-cli ports --watch{flag} | while IFS= read -r w; do echo \"@@W $w\"; "
                   "done) &")
        guest.wait_line(r"^@@W .*ttyS1", start, 30)
        monitor.command(f"chardev-add socket,id=cw,path={watch_sock},server=on,wait=off")
        peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        peer.connect(watch_sock)
        for action, command, pattern in (
                ("device_add", f"device_add usb-serial,chardev=cw,bus=xhci.0,"
                 f"serial={WATCH_SERIAL},id=uw", rf"^@@W .*added.*{WATCH_SERIAL}.*ttyUSB1"),
                ("device_del", "device_del uw", rf"^@@W .*removed.*{WATCH_SERIAL}.*ttyUSB1")):
            since = guest.mark()
            t0 = time.monotonic()
            monitor.command(command)
            try:
                _, t1, _ = guest.wait_line(pattern, since, 10)
                check(t1 - t0 < 2.0, f"ports --watch{flag}: its line within 2 s of {action}",
                      f"{t1 - t0:.2f} s")
            except StageError as e:
                check(False, f"ports --watch{flag}: a line on {action}", str(e))
        peer.close()
        # The device is gone from QEMU once the guest has let it go.
        deadline = time.monotonic() + 10
        while WATCH_SERIAL in monitor.command("info usb") and time.monotonic() < deadline:
            time.sleep(0.1)
        monitor.command("chardev-remove cw")
        guest.run(f"watch-stop{flag.strip()}", "kill $(pidof kestrix-cli)", shell=True)


def main():
    p = argparse.ArgumentParser()
    for a in ("kernel", "root", "work", "cli", "qvsim"):
        p.add_argument("--" + a, required=True)
    args = p.parse_args()
    started = time.monotonic()
    guest = None
    try:
        demo_object(args)
        pack_initrd(args)
        ref = Reference(args)
        try:
            guest = Guest(args, args.work)
        except OSError as e:
            raise StageError(f"QEMU cannot run: {e}")
        guest.wait_started()
        s1 = Relay(guest.s1_path)
        u0 = Relay(guest.u0_path)
        # The host ends are open before the guest boots: QEMU drops what the guest writes to a
        # line nobody holds, and the adapter joins the bus only once its end is open.
        s1.plug()
        u0.plug()
        monitor = Monitor(guest.mon_path)
        try:
            i, _, m = guest.wait_line(r"^@@(READY|FATAL)", 0, BOOT_LIMIT)
            guest.wait_line(r"^@@DEV add ttyUSB0$", 0, 30)
        except StageError as e:
            raise StageError(f"QEMU cannot run the guest: {e}")
        if m.group(1) == "FATAL":
            raise StageError("the guest failed: " + guest.lines[i][1])
        say(f"the guest is up {time.monotonic() - started:.1f} s after the start")
        ports_cases(guest)
        ref.result()

        def replug_usb():
            since = guest.mark()
            u0.plug()
            guest.wait_line(r"^@@DEV add ttyUSB0$", since, 30)

        lines = [Line("ttyS1", "/dev/ttyS1", s1, s1.plug),
                 Line("ttyUSB0", USB_BY_ID, u0, replug_usb)]
        errors = []

        def batch(line):
            try:
                device_cases(args, guest, line, ref)
            except StageError as e:
                errors.append(f"{line.label}: {e}")

        threads = [threading.Thread(target=batch, args=(line,)) for line in lines]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for e in errors:
            check(False, "the cases ran to their end", e)
        watch_cases(args, guest, monitor)
    except StageError as e:
        check(False, "the stage ran to its end", str(e))
    finally:
        if guest:
            guest.stop()
        with Qvsim.lock:
            Qvsim.closing = True
        for sim in Qvsim.running:
            sim.stop()
    say(f"the stage took {time.monotonic() - started:.1f} s")
    print(f"realserial: {passed} passed, {failed} failed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
