#!/usr/bin/python3
"""Large fits: a whole qarto process against a whole Python process with SciPy.

For each size N (default 1e3 1e4 1e5 1e6; --with-1e7 adds 1e7, which takes
some ten seconds and some 630 MB a run) and each model of
bench/generate_data.py (exponential, 3 parameters; gaussians, 6 parameters)
the data file and its analysis are written into a folder (a temporary one,
or --folder), and then two programs fit the same file from the same start:

  qarto   the whole process `qarto <model>-<N>.qvf` (build/qarto, or --qarto),
          standard input and output not terminals;
  scipy   a whole /usr/bin/python3 process that reads the file with
          numpy.loadtxt and fits it with scipy.optimize.curve_fit(f, x, y,
          p0=the start of the analysis, method='lm').

Each side runs three times (--passes), the two alternating, and the best
wall time of each counts.  Peak memory is the ru_maxrss that os.wait4
reports for the child itself; it counts the child from the fork on, so it
is never below the 12 MB or so of this Python process, which the child
shares until it starts the program.  The estimates of both are printed so that
their agreement can be seen: qarto's from the parameter table of its
listing, SciPy's as the child prints them.

For qarto the table also gives the time per observation per model run,
in nanoseconds: the best time over N times the model runs, which the listing
does not report; they are counted as (iterations + 1) x (P + 1), the
iterations from the listing (each iteration takes a Jacobian by forward
differences, P runs over all observations, and at least one run at the new
point), so the figure is an estimate, but one whose ratio between two sizes
with the same iterations shows how the cost grows with N.  The linearity
line compares the largest N with 1e5.

usage: bench/large_fit_benchmark.py [--qarto PATH] [--folder DIR]
                                    [--sizes N ...] [--with-1e7] [--passes K]

SciPy comes from Debian's python3-scipy; it is used here only.  The
OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE settings of this machine are left
out of the SciPy child's environment, as they slow a current numpy.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODELS = ["exponential", "gaussians"]

# The models as numpy writes them, by the parameter names of the analyses.
NUMPY_MODELS = {
    "exponential": "lambda x, a, b, c: a * np.exp(-b * x) + c",
    "gaussians": "lambda x, h1, m1, w1, h2, m2, w2: "
                 "h1 * np.exp(-(((x - m1) / w1) ** 2) / 2) + h2 * np.exp(-(((x - m2) / w2) ** 2) / 2)",
}

# The child that fits with SciPy: argv is the model's lambda, the data file
# and the starting values as JSON; it prints the estimates as JSON.
SCIPY_CHILD = """
import json, sys
import numpy as np
from scipy.optimize import curve_fit
f = eval(sys.argv[1], {"np": np})
data = np.loadtxt(sys.argv[2])
p0 = json.loads(sys.argv[3])
estimates, _ = curve_fit(f, data[:, 0], data[:, 1], p0=p0, method="lm")
print(json.dumps([float(e) for e in estimates]))
"""


def run_child(argv, cwd, env=None):
    """Wall time, peak memory (KB) and standard output of one child."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    output = child.stdout.read()
    child.stdout.close()
    # wait4 rather than wait: it gives the child's own resource usage.
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)  # so Popen does not wait for it again
    if child.returncode != 0:
        sys.exit(f"{argv[0]} ended with status {child.returncode} in {cwd}")
    return wall, usage.ru_maxrss, output.decode()


def starts_of(analysis):
    """The names and starting values of the PARAMETERS statement."""
    text = open(analysis).read()
    params = re.search(r"^PARAMETERS\s+(.*?);", text, re.M).group(1)
    names, starts = [], []
    for item in params.split(","):
        name, value = item.split("=")
        names.append(name.strip())
        starts.append(float(value))
    return names, starts


def qarto_results(listing, names):
    """The iterations and the final estimates that a listing reports."""
    text = open(listing).read()
    iterations = int(re.search(r"Number of iterations performed = (\d+)", text).group(1))
    estimates = []
    for name in names:
        row = re.search(r"^\s+" + re.escape(name) + r"\s+\S+\s+(\S+)", text, re.M)
        estimates.append(float(row.group(1)))
    return iterations, estimates


def measure(folder, qarto, model, n, passes):
    stem = f"{model}-{n}"
    names, starts = starts_of(os.path.join(folder, stem + ".qvf"))
    env = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}
    scipy_argv = ["/usr/bin/python3", "-c", SCIPY_CHILD, NUMPY_MODELS[model], stem + ".dat", json.dumps(starts)]
    best = {"qarto": None, "scipy": None}
    scipy_estimates = None
    for _ in range(passes):
        wall, rss, _ = run_child([qarto, stem + ".qvf"], folder)
        if best["qarto"] is None or wall < best["qarto"][0]:
            best["qarto"] = (wall, rss)
        wall, rss, out = run_child(scipy_argv, folder, env)
        scipy_estimates = json.loads(out)
        if best["scipy"] is None or wall < best["scipy"][0]:
            best["scipy"] = (wall, rss)
    iterations, estimates = qarto_results(os.path.join(folder, stem + ".lst"), names)
    runs = (iterations + 1) * (len(names) + 1)
    per_run_ns = best["qarto"][0] / (n * runs) * 1e9
    return {"model": model, "n": n, "names": names, "qarto": best["qarto"], "scipy": best["scipy"],
            "estimates": estimates, "scipy_estimates": scipy_estimates, "iterations": iterations,
            "runs": runs, "per_run_ns": per_run_ns}


def print_row(r):
    qt, qm = r["qarto"]
    st, sm = r["scipy"]
    print(f"{r['model']:<12}{r['n']:>9}  {qt:8.3f} {qm / 1024:7.1f}  {st:8.3f} {sm / 1024:7.1f}  {qt / st:6.2f}"
          f"  {r['iterations']:>4} {r['runs']:>5} {r['per_run_ns']:8.2f}")
    worst = max(abs(a - b) / max(abs(b), 1e-300) for a, b in zip(r["estimates"], r["scipy_estimates"]))
    shown = ", ".join(f"{name}={a:.9g}/{b:.9g}" for name, a, b in zip(r["names"], r["estimates"], r["scipy_estimates"]))
    print(f"    estimates qarto/scipy: {shown}  (largest relative difference {worst:.1e})")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qarto", default=os.path.join(ROOT, "build", "qarto"))
    parser.add_argument("--folder", help="where the data files are written (default: a temporary folder)")
    parser.add_argument("--sizes", nargs="+", type=float, default=[1e3, 1e4, 1e5, 1e6])
    parser.add_argument("--with-1e7", action="store_true", help="add N = 1e7 (some ten seconds and 630 MB a run)")
    parser.add_argument("--passes", type=int, default=3)
    args = parser.parse_args()
    qarto = os.path.abspath(args.qarto)
    sizes = [int(s) for s in args.sizes] + ([10**7] if args.with_1e7 else [])
    with tempfile.TemporaryDirectory(prefix="qarto-large-") as scratch:
        folder = os.path.abspath(args.folder or scratch)
        os.makedirs(folder, exist_ok=True)
        for n in sizes:
            subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate_data.py"), folder, str(n)],
                           check=True, stdout=subprocess.DEVNULL)
        print(f"qarto: {qarto}; best of {args.passes}; times in seconds, memory in MB;"
              " ns/run: qarto's time per observation per model run")
        print(f"{'model':<12}{'N':>9}  {'qarto':>8} {'MB':>7}  {'scipy':>8} {'MB':>7}  {'ratio':>6}"
              f"  {'its':>4} {'runs':>5} {'ns/run':>8}")
        results = []
        for n in sizes:
            for model in MODELS:
                results.append(measure(folder, qarto, model, n, args.passes))
                print_row(results[-1])
        largest = max(sizes)
        for model in MODELS:
            by_n = {r["n"]: r for r in results if r["model"] == model}
            if 10**5 in by_n and largest > 10**5:
                ratio = by_n[largest]["per_run_ns"] / by_n[10**5]["per_run_ns"]
                print(f"linearity {model}: ns/run at {largest:g} / at 1e5 = {ratio:.2f}"
                      f" (iterations {by_n[largest]['iterations']} and {by_n[10**5]['iterations']})")


if __name__ == "__main__":
    main()
