#!/usr/bin/env python3
"""thumbnailer_test.py THUMBNAILER MIME_XML BIN_DIR: runs the .thumbnailer file as a file manager
does (TryExec looked up on PATH, %i %o %s substituted in Exec) with BIN_DIR's kestrix-cli on a
graphic, a real number and a text file, and reads the PNGs back: their size and their pixels."""
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

thumbnailer, mime_xml, bin_dir = sys.argv[1:4]
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


class Nibbles:
    """An object file: the 8-byte header, then nibbles, least significant first."""

    def __init__(self):
        self.nibbles = []
        for byte in b"QVQVT1-R":
            self.nibbles += [byte & 15, byte >> 4]

    def field(self, value, count=5):
        self.nibbles += [(value >> (4 * i)) & 15 for i in range(count)]
        return self

    def data(self):
        n = self.nibbles + [0] * (len(self.nibbles) % 2)
        return bytes(n[i] | n[i + 1] << 4 for i in range(0, len(n), 2))


def graphic(width, height, dark):
    """A graphic object: prologue, length, height, width, rows of 2 x ceil(width / 8) nibbles
    whose bit k of nibble j is pixel 4 j + k."""
    row = 2 * ((width + 7) // 8)
    w = Nibbles().field(0x02B1E).field(15 + row * height).field(height).field(width)
    for y in range(height):
        for j in range(row):
            w.field(sum(1 << k for k in range(4) if 4 * j + k < width and dark(4 * j + k, y)), 1)
    return w.data()


def real_42():
    w = Nibbles().field(0x02933).field(1, 3)  # exponent 1, mantissa 4.2, sign 0
    w.nibbles += [0] * 10 + [2, 4, 0]
    return w.data()


def read_png(path):
    """(width, height, dark(x, y)) of a 1-bit grey PNG; None when it is not one."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 1 or colour != 0 or interlace != 0:
        return None
    raw = zlib.decompress(idat)
    stride = (width + 7) // 8
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 1] if i else 0
            up, corner = prior[i], prior[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        prior = line
    # A 0 bit is black: a dark pixel.
    return width, height, lambda x, y: not (rows[y][x // 8] >> (7 - x % 8)) & 1


# The file as a file manager reads it.
entry = configparser.ConfigParser(interpolation=None)
entry.optionxform = str
entry.read(thumbnailer)
section = entry["Thumbnailer Entry"]
mime_type = ET.parse(mime_xml).getroot()[0].get("type")
if mime_type not in section.get("MimeType", "").split(";"):
    fail(f"MimeType {section.get('MimeType')!r} lacks {mime_type}")
path = bin_dir + os.pathsep + "/usr/bin:/bin"
if not shutil.which(section["TryExec"], path=path):
    fail(f"TryExec {section['TryExec']} is not found in {bin_dir}")

scratch = tempfile.mkdtemp(prefix="kestrix-thumb-")


def thumbnail(data, size, out_name="out.png"):
    """Runs Exec with %i, %o and %s substituted; the exit status and the output path."""
    source = os.path.join(scratch, "in file.qv")  # a blank in the name, as files have
    open(source, "wb").write(data)
    out = os.path.join(scratch, out_name)
    if os.path.exists(out):
        os.remove(out)
    words = [{"%i": source, "%o": out, "%s": str(size)}.get(w, w) for w in section["Exec"].split()]
    done = subprocess.run(words, env={"PATH": path, "HOME": scratch}, capture_output=True,
                          timeout=30)
    return done.returncode, out, done.stderr.decode()


try:
    # A 10 x 6 graphic: the left column and the diagonal dark.
    def diagonal(x, y):
        return x == 0 or x == y

    picture = graphic(10, 6, diagonal)
    # size: the PNG's size, and the source pixel of each of its pixels
    for size, want_w, want_h in ((128, 120, 72), (10, 10, 6), (5, 5, 3)):
        status, out, err = thumbnail(picture, size)
        png = read_png(out) if status == 0 and os.path.exists(out) else None
        if not png:
            fail(f"graphic at {size}: exit {status}, no 1-bit PNG ({err})")
            continue
        width, height, dark = png
        if (width, height) != (want_w, want_h):
            fail(f"graphic at {size}: {width} x {height}, expected {want_w} x {want_h}")
            continue
        wrong = [(x, y) for y in range(height) for x in range(width)
                 if dark(x, y) != diagonal(x * 10 // width, y * 6 // height)]
        if wrong:
            fail(f"graphic at {size}: pixels differ from the graphic's at {wrong[:5]}")

    # A real number: the number pictogram, a framed card, SIZE x SIZE.
    status, out, err = thumbnail(real_42(), 64)
    png = read_png(out) if status == 0 and os.path.exists(out) else None
    if not png:
        fail(f"real: exit {status}, no 1-bit PNG ({err})")
    else:
        width, height, dark = png
        if (width, height) != (64, 64):
            fail(f"real: {width} x {height}, expected 64 x 64")
        elif not all(dark(x, 0) and dark(x, 63) and dark(0, x) and dark(63, x) for x in range(64)):
            fail("real: the card's frame is not dark all round")
        elif dark(8, 8) or not any(dark(x, y) for x in range(8, 56) for y in range(8, 56)):
            fail("real: no sign drawn inside the card")

    # No object file, and an output that cannot be written: a failure, and no file.
    status, out, _ = thumbnail(b"hello, world\n", 64)
    if status != 1 or os.path.exists(out):
        fail(f"a text file: exit {status}, output left: {os.path.exists(out)}")
    status, out, _ = thumbnail(picture, 64, "missing/out.png")
    if status == 0 or os.path.exists(out):
        fail(f"an output in a missing folder: exit {status}")
    leftovers = sorted(set(os.listdir(scratch)) - {"in file.qv"})
    if leftovers:
        fail(f"files left beside the output: {leftovers}")
finally:
    shutil.rmtree(scratch)

print("ok" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
