"""data.py - the observations of a generated analysis: drawn from its
model with noise, and written as records in the forms the language reads
(blanks, tabs or commas between values, exponents with E or D, base-60
fields, comments, empty lines, extra columns, heading lines)."""

import math

from .text import base60


def draw_rows(an, model, count):
    """`count` records in the column order of an.inputs; the dependent column holds
    the true model value with noise."""
    rng = an.rng
    exact = rng.random() < 0.08
    rows = []
    attempts = 0
    while len(rows) < count and attempts < count * 20:
        attempts += 1
        values = {name: draw(rng) for name, draw in model.inputs.items()}
        try:
            y = model.value(values)
        except (ValueError, ZeroDivisionError, OverflowError):
            continue
        if not math.isfinite(y):
            continue
        if exact:
            values[an.observed] = y
        else:
            y += rng.gauss(0, 1) * (model.spread * abs(y) + 0.01)
            values[an.observed] = float(f"{y:.5g}")
        row = []
        for name in an.inputs:
            row.append(values[name] if name in values else round(rng.uniform(0, 9), 1))
        rows.append(row)
    return rows


def value_text(rng, v):
    if v < 0 or (v == 0 and math.copysign(1, v) < 0):
        return "-" + magnitude_text(rng, -v)
    if rng.random() < 0.02:
        return "+" + magnitude_text(rng, v)
    return magnitude_text(rng, v)


def magnitude_text(rng, v):
    roll = rng.random()
    if roll < 0.05 and v >= 60 and v == int(v):
        return base60(int(v))
    if roll < 0.08 and v >= 60:
        whole = int(v)
        return base60(whole) + f"{v - whole:.3f}".lstrip("0") if whole >= 60 else f"{v:g}"
    if roll < 0.16 and v != 0:
        mantissa, exponent = f"{v:.5e}".split("e")
        return f"{mantissa.rstrip('0').rstrip('.')}{rng.choice('EeDd')}{int(exponent)}"
    if roll < 0.22 and 0 < v < 1:
        return f"{v:g}".lstrip("0")
    return f"{v:g}" if rng.random() < 0.8 and float(f"{v:g}") == v else repr(v)


SEPARATORS = [" ", "  ", "\t", ",", " , ", "   ", ", "]
NOTES = ["// checked", "// repeat", "// outlier?", "//", "// 2nd run, same day"]


def record_lines(an, rows, extra_columns=0):
    """The data lines: one record each, with the odd comment, empty line or extra column."""
    rng = an.rng
    sep = rng.choice(SEPARATORS)
    lines = []
    for row in rows:
        values = [value_text(rng, v) for v in row]
        values += [f"{rng.uniform(0, 99):.1f}" for _ in range(extra_columns)]
        this_sep = sep if rng.random() < 0.9 else rng.choice(SEPARATORS)
        line = this_sep.join(values)
        if rng.random() < 0.3:
            line = " " * rng.randint(1, 3) + line
        if rng.random() < 0.05:
            line += "  " + rng.choice(NOTES)
        lines.append(line)
        if rng.random() < 0.03:
            lines.append(rng.choice(["", "   ", "// a comment line", "\t"]))
    return lines


HEADINGS = ["Measured on the bench, in order", "x y z", "time (min:s)   value", "---------",
            "1 2 3 are not data", "columns: see the analysis file", "", "# run 7"]


def heading_lines(an, count):
    return [an.rng.choice(HEADINGS) for _ in range(count)]
