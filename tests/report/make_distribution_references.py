#!/usr/bin/env python3
"""Reference values of the Student t and F distributions for the tests of the
accurate tails and of the results file, computed with mpmath at 50 digits
from the regularized incomplete beta function and its inverse by root
finding.  The output is committed: distribution_references.json here, for the test
script of the results file, and ../functions/distribution_references.inc,
for the unit tests of the tails.  Run this only to make them again:
    python3 make_distribution_references.py
"""
import json
from mpmath import mp, mpf, betainc

mp.dps = 50


def t_upper(t, v):
    t, v = mpf(t), mpf(v)
    x = v / (v + t * t)
    half = betainc(v / 2, mpf(1) / 2, 0, x, regularized=True) / 2
    return half if t > 0 else 1 - half


def f_upper(f, d1, d2):
    f, d1, d2 = mpf(f), mpf(d1), mpf(d2)
    return betainc(d2 / 2, d1 / 2, 0, d2 / (d2 + d1 * f), regularized=True)


def t_quantile_upper(q, v):
    # Bisection: the tail falls from 1/2 at 0 towards 0, monotonically.
    q, lo, hi = mpf(q), mpf(0), mpf(1)
    while t_upper(hi, v) > q:
        lo, hi = hi, 2 * hi
    for _ in range(400):
        mid = (lo + hi) / 2
        if t_upper(mid, v) > q:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


tails = []
for v in (1, 2, 3, 5, 8, 12, 30, 100, 1000):
    for t in ("-2.5", "0.1", "0.5", "1", "2", "3.5", "7", "20", "100"):
        tails.append([float(t), v, float(t_upper(t, v))])
f_tails = []
for d1, d2 in ((1, 1), (1, 8), (2, 12), (3, 7), (5, 40), (10, 3)):
    for f in ("0.05", "0.5", "1", "3", "10", "50", "1000"):
        f_tails.append([float(f), d1, d2, float(f_upper(f, d1, d2))])
quantiles = []
for q in ("0.25", "0.1", "0.05", "0.025", "0.005", "0.0005", "1e-8"):
    for v in (1, 2, 3, 8, 12, 30, 200):
        quantiles.append([float(q), v, float(t_quantile_upper(q, v))])

with open("distribution_references.json", "w") as out:
    json.dump({"t_upper": tails, "f_upper": f_tails, "t_quantile_upper": quantiles}, out, indent=1)
    out.write("\n")
with open("../functions/distribution_references.inc", "w") as out:
    out.write("// Made by tests/report/make_distribution_references.py (mpmath, 50 digits).\n")
    out.write("const TailCase T_UPPER_CASES[] = {\n")
    for t, v, p in tails:
        out.write("    {%r, %d, %r},\n" % (t, v, p))
    out.write("};\nconst FTailCase F_UPPER_CASES[] = {\n")
    for f, d1, d2, p in f_tails:
        out.write("    {%r, %d, %d, %r},\n" % (f, d1, d2, p))
    out.write("};\nconst TailCase T_QUANTILE_CASES[] = {\n")
    for q, v, t in quantiles:
        out.write("    {%r, %d, %r},\n" % (q, v, t))
    out.write("};\n")
