#!/usr/bin/env python3
"""rendered_pictures.py - the plot pictures as a viewer shows them.

Runs qarto on two plot fixtures in both looks, renders each picture with
rsvg-convert (and with headless Chromium where it is installed) and checks
pixels of the rendered image against positions worked out here from the
layout rules and the 140 x 100 window on 640 x 480 pixels: the background,
the title's ink centred on the frame, tick labels centred on or ending at
their ticks, the upward axis title beside the frame, marks at their
observations, the curve where the fitted model puts it and, on paper, solid
residual lines.

    rendered_pictures.py QARTO_EXECUTABLE FIXTURE_DIRECTORY

Exits 77 (skipped) only when rsvg-convert cannot be found.  Chromium is a
second opinion: where it is missing or cannot start, its checks are left out
with a note.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77

# The looks' colours of the parts checked here.
LOOKS = {
    "paper": {"background": (255, 255, 255), "text": (0, 0, 0), "marks": (0x0B, 0x3D, 0x91),
              "curve": (0xC8, 0x50, 0x1E), "residual": (0x99, 0x99, 0x99)},
    "screen": {"background": (0, 0, 0), "title": (0xAA, 0xAA, 0xAA), "text": (0x00, 0xAA, 0xAA),
               "marks": (0x55, 0x55, 0xFF), "curve": (0x55, 0xFF, 0x55), "residual": (0xFF, 0x55, 0x55)},
}

TH = 25 / 6  # a line of text, window units
CW = 1.75    # the width estimate of an axis character


def pixels(x, y):
    """Window units to pixels: 140 x 100 units on 640 x 480 pixels, y upward."""
    return x * 640 / 140, 480 - y * 480 / 100


# ---------------------------------------------------------------- PNG files

def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is no PNG file")
    at, idat, width, height, colour = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("%s: depth %d colour type %d interlace %d not read here" %
                                 (path, depth, colour, interlace))
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                row[i] = (row[i] + predictor) & 255
        previous = row
        # Transparent pixels are shown on white, as a browser shows them.
        out = []
        for x in range(width):
            r, g, b = row[x * channels:x * channels + 3]
            if channels == 4:
                a = row[x * channels + 3]
                r, g, b = (r * a + 255 * (255 - a)) // 255, (g * a + 255 * (255 - a)) // 255, \
                          (b * a + 255 * (255 - a)) // 255
            out.append((r, g, b))
        rows.append(out)
    return width, height, rows


# ---------------------------------------------------------------- renderers

def render_rsvg(svg, png):
    subprocess.run(["rsvg-convert", "-o", png, svg], check=True)


def render_chromium(svg, png):
    profile = tempfile.mkdtemp(prefix="qarto-chromium-")
    command = ["chromium", "--headless", "--disable-gpu", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--no-first-run",
               "--user-data-dir=" + profile, "--screenshot=" + png, "--window-size=640,480",
               "file://" + os.path.abspath(svg)]
    # Chromium refuses to run as root inside its sandbox.
    if os.geteuid() == 0:
        command.insert(2, "--no-sandbox")
    try:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


# ---------------------------------------------------------------- ink

def ink(pixel, background, colour):
    """How much of `colour` over `background` a pixel shows (0 to 1), or 0
    when it is of another colour altogether."""
    d = [c - b for c, b in zip(colour, background)]
    p = [c - b for c, b in zip(pixel, background)]
    span = sum(v * v for v in d)
    alpha = sum(a * b for a, b in zip(p, d)) / span
    off = math.sqrt(sum((pv - alpha * dv) ** 2 for pv, dv in zip(p, d)))
    return max(0.0, min(1.0, alpha)) if off <= 40 else 0.0


def any_ink(pixel, background):
    return max(abs(c - b) for c, b in zip(pixel, background)) > 60


class Checks:
    def __init__(self):
        self.failures = 0
        self.count = 0

    def near(self, what, actual, expected, tolerance):
        self.count += 1
        if actual is None or abs(actual - expected) > tolerance:
            self.failures += 1
            print("FAIL %s: %s, expected %.2f within %.2f" % (what, actual, expected, tolerance))

    def true(self, what, condition):
        self.count += 1
        if not condition:
            self.failures += 1
            print("FAIL " + what)


def ink_box(rows, background, x0, x1, y0, y1):
    """The extent (left, right, top, bottom) of what is not background in a box."""
    xs, ys = [], []
    for y in range(max(0, y0), min(len(rows), y1 + 1)):
        for x in range(max(0, x0), min(len(rows[0]), x1 + 1)):
            if any_ink(rows[y][x], background):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    # Pixel x covers x to x + 1.
    return min(xs), max(xs) + 1, min(ys), max(ys) + 1


def middle(extent, axis):
    if extent is None:
        return None
    return (extent[0] + extent[1]) / 2 if axis == "x" else (extent[2] + extent[3]) / 2


def has_mark(rows, look, at):
    """The mark's colour within a pixel of the observation's place."""
    x, y = at
    best = 0.0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            best = max(best, ink(rows[int(y) + dy][int(x) + dx], look["background"], look["marks"]))
    return best >= 0.5


def curve_row(rows, look, x, expected_y):
    """The middle of the curve's ink in pixel column x near a row."""
    weight = total = 0.0
    for y in range(int(expected_y) - 8, int(expected_y) + 9):
        a = ink(rows[y][int(x)], look["background"], look["curve"])
        weight += a
        total += a * (y + 0.5)
    return total / weight if weight > 0 else None


# ---------------------------------------------------------------- the fixtures

def parameters(listing):
    values = {}
    for line in listing.splitlines():
        m = re.match(r"\s+(b1|b2)\s+\S+\s+(\S+)\s", line)
        if m:
            values[m.group(1)] = float(m.group(2))
    return values


# (y, x) of the oxygen demand fixtures.
DEMAND = [(109, 1), (149, 2), (149, 3), (191, 5), (213, 7), (224, 10)]


def check_function_plot(checks, name, rows, look, b1, b2):
    """function.qvf: x from 0 to 10 by 2, y from 60 to 240 by 60; with the
    title and both axis titles the centred frame has left 26.45, bottom 21
    (labels "%3.0lf": label area 3 CW + 2.4 + 2.5 CW = 12.025, left 12.9, x
    on 120.1 units: 5 steps of 20; moved right by (140 - 112.9) / 2 and up
    by (89.583 - 72.417) / 2)."""
    left, bottom = 26.45, 21.0

    def at(x, y):
        return pixels(left + x * 10, bottom + (y - 60) / 3)

    bg = look["background"]
    checks.true(name + ": background", all(rows[y][x] == bg for x, y in ((1, 1), (638, 1), (1, 478), (638, 478))))
    # The title: its top half a line below the window's top, 22 pixels high,
    # centred on the frame's middle at 26.45 + 50.
    title_top = pixels(0, 100 - 0.5 * TH)[1]
    title = ink_box(rows, bg, 0, 639, int(title_top), int(title_top) + 22)
    checks.near(name + ": title centred on the frame", middle(title, "x"), pixels(left + 50, 0)[0], 2)
    # x tick labels: the top of their cell 2.4 below the axis, centred on the tick.
    label_top = pixels(0, bottom - 2.4)[1]
    for k, text in enumerate(["0", "2", "4", "6", "8", "10"]):
        tick = pixels(left + 20 * k, 0)[0]
        box = ink_box(rows, bg, int(tick) - 12, int(tick) + 12, int(label_top), int(label_top) + 12)
        checks.near("%s: x tick label %s centred on its tick" % (name, text), middle(box, "x"), tick, 1)
    # y tick labels end 2.4 left of the axis, their digits centred on the tick.
    end = pixels(left - 2.4, 0)[0]
    for k, text in enumerate(["60", "120", "180", "240"]):
        tick = pixels(0, bottom + 20 * k)[1]
        box = ink_box(rows, bg, int(end) - 30, int(end) + 1, int(tick) - 7, int(tick) + 7)
        # The last digit's ink stops short of its advance by its side bearing.
        checks.near("%s: y tick label %s ends at its tick" % (name, text), box and box[1], end - 0.5, 1)
        checks.near("%s: y tick label %s centred on its tick" % (name, text), middle(box, "y"), tick, 1)
    for y, x in DEMAND:
        checks.true("%s: mark at (%g, %g)" % (name, x, y), has_mark(rows, look, at(x, y)))
    # The curve between the observations.
    for x in (1.5, 2.5, 4, 6, 8.5, 9.5):
        px, py = at(x, b1 * (1 - math.exp(-b2 * x)))
        checks.near("%s: curve at x = %g" % (name, x), curve_row(rows, look, px, py), py, 1)


def check_domain_plot(checks, name, rows, look, b1, b2, style):
    """function-domain.qvf: DOMAIN 2 to 8, x by 1, y from 120 to 240 by 40;
    the frame is centred at left 16.45, bottom 21.  The label area is 3 CW +
    2.4 + 2.5 CW = 12.025, so the upward title "Demand" has the top of its
    cell at 16.45 - 12.025 and its middle at the frame's, 21 + 30."""
    left, bottom = 16.45, 21.0

    def model(x):
        return b1 * (1 - math.exp(-b2 * x))

    def at(x, y):
        return pixels(left + (x - 2) * 20, bottom + (y - 120) / 2)

    bg = look["background"]
    cell_top = pixels(left - 12.025, 0)[0]
    mid = pixels(0, bottom + 30)[1]
    box = ink_box(rows, bg, 0, int(cell_top) + 14, 100, 380)
    checks.near(name + ": upward title centred on the frame", middle(box, "y"), mid, 2)
    # Its letters stand on a baseline 0.81 of 12 pixels from the cell's top;
    # the tallest of "Demand" reach 0.72 to 0.76 of the 10.74 pixel font size
    # above it.
    checks.true(name + ": upward title beside its cell's top",
                box is not None and cell_top + 9.72 - 0.77 * 10.74 - 1 <= box[0] <= cell_top + 9.72 - 0.70 * 10.74 + 1)
    for y, x in DEMAND:
        if 2 <= x <= 8:
            checks.true("%s: mark at (%g, %g)" % (name, x, y), has_mark(rows, look, at(x, y)))
    for x in (2.5, 4, 6, 7.5):
        px, py = at(x, model(x))
        checks.near("%s: curve at x = %g" % (name, x), curve_row(rows, look, px, py), py, 1)
    if style != "paper":
        return
    # Residual lines on paper are solid: every pixel between the mark's arms
    # and the curve's stroke is the residual colour.
    for y, x in DEMAND:
        if not 2 <= x <= 8:
            continue
        mx, my = at(x, y)
        cx, cy = at(x, model(x))
        top, low = sorted((my, cy))
        if low - top < 16:
            continue
        solid = all(ink(rows[r][int(mx)], bg, look["residual"]) >= 0.4 for r in range(int(top) + 6, int(low) - 3))
        checks.true("%s: solid residual line at x = %g" % (name, x), solid)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    qarto, fixtures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("rsvg-convert") is None:
        print("SKIPPED: rsvg-convert is not installed (Debian package librsvg2-bin); no picture was rendered")
        return SKIPPED
    renderers = [("rsvg-convert", render_rsvg)]
    if shutil.which("chromium") is not None:
        renderers.append(("chromium", render_chromium))
    else:
        print("note: chromium is not installed; the pictures are rendered with rsvg-convert only")
    checks = Checks()
    work = tempfile.mkdtemp(prefix="qarto-rendered-")
    try:
        for style in ("paper", "screen"):
            look = dict(LOOKS[style])
            for fixture, check in (("function.qvf", check_function_plot), ("function-domain.qvf", check_domain_plot)):
                directory = os.path.join(work, style + "-" + fixture[:-4])
                os.makedirs(directory)
                shutil.copy(os.path.join(fixtures, "plot", fixture), directory)
                environment = dict(os.environ, QARTO_PLOT_STYLE=style)
                subprocess.run([qarto, fixture], cwd=directory, env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, check=True)
                with open(os.path.join(directory, fixture[:-4] + ".lst"), encoding="latin-1") as f:
                    values = parameters(f.read())
                svg = os.path.join(directory, fixture[:-4] + "-1.svg")
                for renderer, render in list(renderers):
                    png = svg[:-4] + "-" + renderer + ".png"
                    try:
                        render(svg, png)
                    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
                        if renderer == "rsvg-convert":
                            raise
                        # Chromium is the second opinion; rsvg-convert's checks stand alone.
                        print("note: chromium could not render %s (%s); its checks are left out" % (svg, failure))
                        renderers.remove((renderer, render))
                        continue
                    width, height, rows = read_png(png)
                    name = "%s %s look, %s" % (fixture, style, renderer)
                    checks.true(name + ": 640 x 480", (width, height) == (640, 480))
                    if (width, height) != (640, 480):
                        continue
                    if check is check_function_plot:
                        check(checks, name, rows, look, values["b1"], values["b2"])
                    else:
                        check(checks, name, rows, look, values["b1"], values["b2"], style)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (checks.count - checks.failures, checks.failures))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
