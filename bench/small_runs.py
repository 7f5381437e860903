#!/usr/bin/python3
"""Small runs at the cost of starting a process.

Runs the NIST analyses of a folder (examples/nist by default) as one whole
qarto process each, started one after another by subprocess.run with
standard input and output not terminals, and fits the same problems from
the same starts with SciPy's curve_fit (method 'lm') inside this one
Python process, timed around the fits only.  Each side is timed as the best
of three passes over all files, and the two are measured side by side in
one run.  An analysis without a DERIVATIVES statement is given
"DERIVATIVES EXACT;" before its DATA statement, so a folder of plain NIST
files (default tolerance) can be measured as well.

usage: bench/small_runs.py [--qarto PATH] [--folder DIR] [--passes K]
                           [--phases PATH] [--devnull]

The processes' standard output and error are pipes that this process reads,
as a script that keeps the output would have them; --devnull sends them to
/dev/null instead (neither is a terminal).

--phases names a qarto built with -DQARTO_PHASE_TIMES=ON; it writes the
CLOCK_MONOTONIC time of each phase boundary to the file named by
QARTO_PHASE_FILE, and the benchmark then prints where a run's time goes:
exec and start-up, compile, data, fit, listing, exit.

SciPy comes from Debian's python3-scipy; it is used here only.
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import curve_fit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The few names the NIST models use, as numpy spells them.
NUMPY_NAMES = {"exp": "np.exp", "sin": "np.sin", "cos": "np.cos", "atan": "np.arctan", "log": "np.log",
               "sqrt": "np.sqrt", "pi": "np.pi"}


def read_analysis(text):
    """The model, the parameter starts and the data of one NIST analysis."""
    variables = re.search(r"^VARIABLES\s+(.*?);", text, re.M | re.I).group(1)
    names = [v.strip() for v in variables.split(",")]
    params = re.search(r"^PARAMETERS\s+(.*?);", text, re.M | re.I).group(1)
    pnames, starts = [], []
    for item in params.split(","):
        name, value = item.split("=")
        pnames.append(name.strip())
        starts.append(float(value))
    model = re.search(r"^FUNCTION\s+\w+\s*=\s*(.*?);", text, re.M | re.I).group(1)
    expr = model.replace("^", "**")
    expr = re.sub(r"\b([A-Za-z_]\w*)\b", lambda m: NUMPY_NAMES.get(m.group(1).lower(), m.group(1)), expr)
    rows = []
    after = text[re.search(r"^DATA\s*;", text, re.M | re.I).end():]
    for line in after.splitlines():
        fields = line.split()
        if fields:
            rows.append([float(f) for f in fields])
    data = np.array(rows)
    y = data[:, names.index("y")]
    x = data[:, names.index("x")]
    source = f"lambda x, {', '.join(pnames)}: {expr}"
    return {"f": eval(source, {"np": np}), "x": x, "y": y, "p0": starts}


def prepare(folder, work):
    """Copies of the analyses in `work`, each with DERIVATIVES EXACT."""
    files = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".qvf"):
            continue
        text = open(os.path.join(folder, name)).read()
        if not re.search(r"^\s*DERIVATIVES?\b", text, re.M | re.I):
            at = re.search(r"^DATA\s*;", text, re.M | re.I).start()
            text = text[:at] + "DERIVATIVES EXACT;\n" + text[at:]
        open(os.path.join(work, name), "w").write(text)
        files.append(name)
    return files


OUTPUT = subprocess.PIPE  # where the runs' standard output and error go


def qarto_pass(exe, files, env=None):
    start = time.perf_counter()
    for name in files:
        subprocess.run([exe, name], stdin=subprocess.DEVNULL, stdout=OUTPUT, stderr=OUTPUT, env=env)
    return time.perf_counter() - start


def start_only_pass(exe, count):
    """As many processes that only start, print their version and end: what
    no run can go below."""
    start = time.perf_counter()
    for _ in range(count):
        subprocess.run([exe, "--version"], stdin=subprocess.DEVNULL, stdout=OUTPUT, stderr=OUTPUT)
    return time.perf_counter() - start


def scipy_pass(problems):
    start = time.perf_counter()
    for p in problems:
        try:
            curve_fit(p["f"], p["x"], p["y"], p0=p["p0"], method="lm")
        except Exception:
            pass  # a fit that fails still took its time
    return time.perf_counter() - start


PHASES = ["exec and start-up", "compile", "data", "fit", "listing", "exit"]


def phase_breakdown(exe, files, passes):
    """Mean time per run in each phase, from the marks a phase-timing build
    writes on CLOCK_MONOTONIC: main's start, the start and the end of
    reading the data, the end of the fit, the listing closed.  Compiling is
    the time from main's start to the data; the statements after the DATA
    statement are few and count as data.  Writing the marks themselves
    falls in the exit."""
    best = None
    for _ in range(passes):
        sums = [0.0] * len(PHASES)
        for name in files:
            stamps = os.path.abspath(name + ".phases")
            env = dict(os.environ, QARTO_PHASE_FILE=stamps)
            before = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            subprocess.run([exe, name], stdin=subprocess.DEVNULL, stdout=OUTPUT, stderr=OUTPUT, env=env)
            after = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            marks = dict(line.split() for line in open(stamps).read().split("\n") if line)
            points = [before] + [int(marks[k]) for k in ("main", "data", "read", "fitted", "listed")] + [after]
            for k in range(len(PHASES)):
                sums[k] += (points[k + 1] - points[k]) / 1e9
            os.remove(stamps)
        total = sum(sums)
        if best is None or total < sum(best):
            best = sums
    return [s / len(files) for s in best]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--qarto", default=os.path.join(ROOT, "build", "qarto"))
    parser.add_argument("--folder", default=os.path.join(ROOT, "examples", "nist"))
    parser.add_argument("--passes", type=int, default=3)
    parser.add_argument("--phases", default=None)
    parser.add_argument("--devnull", action="store_true")
    args = parser.parse_args()
    global OUTPUT
    if args.devnull:
        OUTPUT = subprocess.DEVNULL
    exe = os.path.abspath(args.qarto)
    work = tempfile.mkdtemp(prefix="qarto-small-runs-")
    try:
        files = prepare(os.path.abspath(args.folder), work)
        problems = [read_analysis(open(os.path.join(work, f)).read()) for f in files]
        os.chdir(work)
        # One untimed pass each, so that files, code and caches are warm;
        # it also leaves each listing in place, as a user's rerun finds it.
        qarto_pass(exe, files)
        scipy_pass(problems)
        q, s, f = [], [], []
        for _ in range(args.passes):
            q.append(qarto_pass(exe, files))
            s.append(scipy_pass(problems))
            f.append(start_only_pass(exe, len(files)))
        qbest, sbest, fbest = min(q), min(s), min(f)
        n = len(files)
        print(f"{n} analyses, best of {args.passes} passes")
        print(f"qarto, {n} whole processes:     {qbest * 1e3:8.1f} ms  ({qbest / n * 1e3:.3f} ms a run)")
        print(f"SciPy curve_fit 'lm', in process: {sbest * 1e3:8.1f} ms  ({sbest / n * 1e3:.3f} ms a fit)")
        print(f"ratio qarto / SciPy:              {qbest / sbest:8.3f}  (target at most 0.5)")
        print(f"{n} processes that only start:     {fbest * 1e3:8.1f} ms  (qarto --version; "
              f"{fbest / sbest:.3f} of SciPy)")
        if args.phases:
            shares = phase_breakdown(os.path.abspath(args.phases), files, args.passes)
            print(f"where a run's time goes ({os.path.basename(args.phases)}, mean of {n} runs, best pass):")
            for name, t in zip(PHASES, shares):
                print(f"  {name:18s} {t * 1e6:8.1f} us")
            print(f"  {'in all':18s} {sum(shares) * 1e6:8.1f} us")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
