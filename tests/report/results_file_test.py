#!/usr/bin/env python3
"""The RESULTS file and the bands and diagnostics of OUTPUT, read back by
Python's json module and checked against independent computations: the
closed forms of a straight-line fit (exact in fractions), NIST's certified
values for Misra1a, and t values from a table made with mpmath
(make_distribution_references.py).  The t and F probabilities are summed
here from the hypergeometric series of the incomplete beta function, a
method the program does not use.

Usage: results_file_test.py QARTO FIXTURES_DIR
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from fractions import Fraction

QARTO = sys.argv[1] if len(sys.argv) > 1 else "qarto"
FIXTURES = sys.argv[2] if len(sys.argv) > 2 else "."
HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = json.load(open(os.path.join(HERE, "distribution_references.json")))


def t_quantile_upper(q, v):
    for qq, vv, t in REFERENCES["t_quantile_upper"]:
        if qq == q and vv == v:
            return t
    raise KeyError((q, v))


def regularized_beta(a, b, x):
    """I_x(a, b) = x^a (1-x)^b / (a B(a, b)) * sum (a+b)_n / (a+1)_n x^n (A&S 26.5.4's
    companion 2F1(a+b, 1; a+1; x)); all terms positive, so no digits cancel."""
    if x > (a + 1) / (a + b + 2):
        return 1 - regularized_beta(b, a, 1 - x)
    log_front = a * math.log(x) + b * math.log1p(-x) - (math.lgamma(a) + math.lgamma(b) - math.lgamma(a + b)) - math.log(a)
    total, term, n = 1.0, 1.0, 0
    while term > 1e-18 * total:
        term *= (a + b + n) / (a + 1 + n) * x
        total += term
        n += 1
    return math.exp(log_front) * total


def t_two_sided(t, v):
    return regularized_beta(v / 2, 0.5, v / (v + t * t))


def f_upper(f, d1, d2):
    return regularized_beta(d2 / 2, d1 / 2, d2 / (d2 + d1 * f))


def strict_json(text):
    """json.loads that refuses NaN and Infinity, which are not JSON."""
    def refuse(name):
        raise ValueError("not JSON: " + name)
    return json.loads(text, parse_constant=refuse)


def run(directory, name, text, extra=()):
    with open(os.path.join(directory, name), "w", encoding="latin-1") as out:
        out.write(text)
    done = subprocess.run([QARTO, name, *extra], cwd=directory, capture_output=True, timeout=120)
    return done.returncode


def close(test, got, expected, relative, what):
    test.assertIsNotNone(got, what)
    test.assertLessEqual(abs(got - expected), relative * abs(expected), "%s: %r against %r" % (what, got, expected))


class Workspace(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class StraightLine(Workspace):
    """Every number of the file and of the diagnostics from the normal equations."""

    def setUp(self, copy=True):
        if copy:
            super().setUp()
            shutil.copy(os.path.join(FIXTURES, "line.qvf"), self.dir)
        self.status = subprocess.run([QARTO, "line.qvf"], cwd=self.dir, capture_output=True, timeout=120).returncode
        text = open(os.path.join(self.dir, "line.json"), encoding="utf-8").read()
        self.doc = strict_json(text)
        lines = open(os.path.join(FIXTURES, "line.qvf")).read().split("DATA;\n")[1].split("\n")
        pairs = [line.split() for line in lines if line.strip()]
        self.x = [Fraction(a) for a, _ in pairs]
        self.y = [Fraction(b) for _, b in pairs]
        n = len(self.x)
        xbar = sum(self.x) / n
        ybar = sum(self.y) / n
        self.sxx = sum((xi - xbar) ** 2 for xi in self.x)
        sxy = sum((xi - xbar) * (yi - ybar) for xi, yi in zip(self.x, self.y))
        self.b = sxy / self.sxx
        self.a = ybar - self.b * xbar
        self.xbar, self.n = xbar, n
        self.fitted = [self.a + self.b * xi for xi in self.x]
        self.residuals = [yi - fi for yi, fi in zip(self.y, self.fitted)]
        self.sse = sum(r * r for r in self.residuals)
        self.sst = sum((yi - ybar) ** 2 for yi in self.y)
        self.s2 = self.sse / (n - 2)
        self.t = t_quantile_upper(0.05, n - 2)  # CONFIDENCE 90

    def test_members_are_those_documented(self):
        self.assertEqual(self.status, 0)
        self.assertEqual(list(self.doc), ["analysis", "listing", "title", "n", "p", "df", "confidence", "stop",
                                          "iterations", "derivatives", "parameters", "statistics", "covariance",
                                          "correlation"])
        self.assertEqual(list(self.doc["parameters"][0]),
                         ["name", "initial", "estimate", "standard_error", "t", "prob_t", "lower", "upper"])
        self.assertEqual(list(self.doc["statistics"]),
                         ["sum_of_squares", "standard_error_of_estimate", "r_squared", "adjusted_r_squared",
                          "durbin_watson", "f", "prob_f", "log_likelihood", "aic", "bic"])
        d = self.doc
        self.assertEqual((d["analysis"], d["listing"], d["title"]), ("line.qvf", "line.lst", "Straight line"))
        self.assertEqual((d["n"], d["p"], d["df"], d["confidence"]), (10, 2, 8, 90))
        self.assertGreaterEqual(d["stop"]["code"], 3)
        self.assertEqual(d["derivatives"], "numeric")

    def test_estimates_errors_and_intervals(self):
        n = self.n
        var_b = self.s2 / self.sxx
        var_a = self.s2 * (Fraction(1, n) + self.xbar ** 2 / self.sxx)
        cov_ab = -self.s2 * self.xbar / self.sxx
        expected = {"a": (self.a, var_a), "b": (self.b, var_b)}
        for entry in self.doc["parameters"]:
            value, variance = expected[entry["name"]]
            se = math.sqrt(variance)
            self.assertEqual(entry["initial"], 1)
            # The fit of a line stops within a few 1e-9 of the solution.
            close(self, entry["estimate"], float(value), 1e-7, "estimate")
            # The engine's covariance is that of its difference Jacobian.
            close(self, entry["standard_error"], se, 1e-7, "standard error")
            close(self, entry["t"], float(value) / se, 1e-7, "t")
            close(self, entry["prob_t"], t_two_sided(float(value) / se, n - 2), 1e-6, "prob_t")
            close(self, entry["lower"], float(value) - self.t * se, 1e-8, "lower")
            close(self, entry["upper"], float(value) + self.t * se, 1e-8, "upper")
        cov = [[var_a, cov_ab], [cov_ab, var_b]]
        for i in range(2):
            for j in range(2):
                close(self, self.doc["covariance"][i][j], float(cov[i][j]), 1e-7, "covariance")
                r = float(cov[i][j]) / math.sqrt(float(cov[i][i] * cov[j][j]))
                close(self, self.doc["correlation"][i][j], r, 1e-7, "correlation")

    def test_statistics(self):
        s = self.doc["statistics"]
        n, p = self.n, 2
        sse, sst = float(self.sse), float(self.sst)
        close(self, s["sum_of_squares"], sse, 1e-12, "SSE")
        close(self, s["standard_error_of_estimate"], math.sqrt(sse / (n - p)), 1e-12, "s")
        close(self, s["r_squared"], float(1 - self.sse / self.sst), 1e-12, "R^2")
        close(self, s["adjusted_r_squared"], float(1 - (self.sse / self.sst) * (n - 1) / (n - p)), 1e-12, "Ra^2")
        steps = sum((self.residuals[i] - self.residuals[i - 1]) ** 2 for i in range(1, n))
        close(self, s["durbin_watson"], float(steps / self.sse), 1e-9, "Durbin-Watson")
        f = float((self.sst - self.sse) / (self.sse / (n - p)))
        close(self, s["f"], f, 1e-9, "F")
        close(self, s["prob_f"], f_upper(f, p - 1, n - p), 1e-8, "prob_F")
        # With one slope F is t squared: the two tails agree.
        close(self, s["prob_f"], t_two_sided(math.sqrt(f), n - p), 1e-8, "prob_F as t")
        log_l = -n / 2 * (math.log(2 * math.pi) + 1 - math.log(n) + math.log(sse))
        close(self, s["log_likelihood"], log_l, 1e-11, "log L")
        close(self, s["aic"], -2 * log_l + 2 * (p + 1), 1e-11, "AIC")
        close(self, s["bic"], -2 * log_l + math.log(n) * (p + 1), 1e-11, "BIC")

    def test_bands_leverages_and_studentized_residuals(self):
        rows = [line.split() for line in open(os.path.join(self.dir, "line.out")) if line.strip()]
        self.assertEqual(len(rows), self.n)
        s = math.sqrt(float(self.s2))
        for i, row in enumerate(rows):
            x, y, fitted, lower, upper, plower, pupper, leverage, studentized = map(float, row)
            h = float(Fraction(1, self.n) + (self.x[i] - self.xbar) ** 2 / self.sxx)
            half = self.t * s * math.sqrt(h)
            phalf = self.t * s * math.sqrt(1 + h)
            close(self, fitted, float(self.fitted[i]), 1e-7, "fitted")
            close(self, leverage, h, 1e-7, "leverage")
            close(self, upper - fitted, half, 1e-7, "confidence half-width")
            close(self, fitted - lower, half, 1e-7, "confidence half-width")
            close(self, pupper - fitted, phalf, 1e-7, "prediction half-width")
            close(self, fitted - plower, phalf, 1e-7, "prediction half-width")
            close(self, studentized, float(self.residuals[i]) / (s * math.sqrt(1 - h)), 1e-6, "studentized")
        # The hat matrix has trace P.
        close(self, sum(float(r[7]) for r in rows), 2.0, 1e-7, "trace of the hat matrix")


class StraightLineWithExactDerivatives(StraightLine):
    """The same numbers when the gradients come from the run with derivatives."""

    def setUp(self):
        Workspace.setUp(self)
        source = open(os.path.join(FIXTURES, "line.qvf")).read().replace("COVARIANCE;", "COVARIANCE;\nDERIVATIVES EXACT;")
        with open(os.path.join(self.dir, "line.qvf"), "w") as out:
            out.write(source)
        StraightLine.setUp(self, copy=False)

    def test_members_are_those_documented(self):
        self.assertEqual(self.doc["derivatives"], "exact")


class Misra1a(Workspace):
    """NIST's certified values, to the digits the fit reaches."""

    def test_certified_values(self):
        source = open(os.path.join(FIXTURES, "..", "..", "..", "examples", "nist", "misra1a-start1.qvf")).read()
        status = run(self.dir, "misra.qvf", source.replace("DATA;", 'RESULTS "misra";\nDATA;'))
        self.assertEqual(status, 0)
        doc = strict_json(open(os.path.join(self.dir, "misra.json"), encoding="utf-8").read())
        certified = [("b1", 2.3894212918e02, 2.7070075241e00), ("b2", 5.5015643181e-04, 7.2668688436e-06)]
        for entry, (name, value, se) in zip(doc["parameters"], certified):
            self.assertEqual(entry["name"], name)
            close(self, entry["estimate"], value, 1e-8, name)
            close(self, entry["standard_error"], se, 1e-6, name + " standard error")
            close(self, entry["t"], value / se, 1e-6, name + " t")
            t = t_quantile_upper(0.025, 12)
            close(self, entry["lower"], value - t * se, 1e-7, name + " lower")
            close(self, entry["upper"], value + t * se, 1e-7, name + " upper")
        close(self, doc["statistics"]["sum_of_squares"], 1.2455138894e-01, 1e-9, "SSE")
        close(self, doc["statistics"]["standard_error_of_estimate"], 1.0187876330e-01, 1e-9, "s")
        self.assertEqual((doc["n"], doc["p"], doc["df"], doc["confidence"]), (14, 2, 12, 95))


class NullWhereNoValueExists(Workspace):
    def check_all_null(self, doc):
        for entry in doc["parameters"]:
            for key in ("standard_error", "t", "prob_t", "lower", "upper"):
                self.assertIsNone(entry[key], key)
        for key, value in doc["statistics"].items():
            self.assertIsNone(value, key)
        self.assertIsNone(doc["covariance"])
        self.assertIsNone(doc["correlation"])

    def test_failed_fit(self):
        source = open(os.path.join(FIXTURES, "..", "e2e", "not-computable.qvf")).read()
        run(self.dir, "failed.qvf", source.replace("DATA;", 'RESULTS "failed";\nDATA;'))
        doc = strict_json(open(os.path.join(self.dir, "failed.json"), encoding="utf-8").read())
        self.assertEqual(doc["stop"]["code"], -2)
        self.check_all_null(doc)

    def test_diagnostics_without_a_covariance_matrix_are_nan_and_the_listing_says_why_once(self):
        source = open(os.path.join(FIXTURES, "..", "e2e", "not-computable.qvf")).read()
        source = source.replace("DATA;", 'DOUBLE $LOWER, $LEVERAGE;\nOUTPUT TO "nan" x, $LOWER, $LEVERAGE;\n'
                                'PLOT BAND, NOPAUSE;\nDATA;')
        run(self.dir, "nan.qvf", source)
        rows = [line.split() for line in open(os.path.join(self.dir, "nan.out")) if line.strip()]
        self.assertEqual(len(rows), 3)
        self.assertTrue(all(r[1] == "NaN" and r[2] == "NaN" for r in rows), rows)
        listing = open(os.path.join(self.dir, "nan.lst"), encoding="latin-1").read()
        self.assertEqual(listing.count("are written as NaN: the fit has no results."), 1, listing)

    def test_function_minimization(self):
        source = open(os.path.join(FIXTURES, "..", "e2e", "minimize.qvf")).read()
        self.assertEqual(run(self.dir, "bowl.qvf", source + 'RESULTS TO "bowl";\n'), 0)
        doc = strict_json(open(os.path.join(self.dir, "bowl.json"), encoding="utf-8").read())
        self.check_all_null(doc)
        close(self, doc["parameters"][0]["estimate"], 3.0, 1e-6, "a")
        close(self, doc["parameters"][1]["estimate"], -1.0, 1e-6, "b")

    def test_exact_fit_has_no_likelihood(self):
        # The starting value fits every observation exactly: the sum of squares is 0.
        source = ('VARIABLES x, y;\nPARAMETERS a = 2;\nFUNCTION y = a * x;\nRESULTS "exact";\n'
                  "DATA;\n1 2\n2 4\n3 6\n")
        run(self.dir, "exact.qvf", source)
        stats = strict_json(open(os.path.join(self.dir, "exact.json"), encoding="utf-8").read())["statistics"]
        for key in ("log_likelihood", "aic", "bic", "durbin_watson", "f", "prob_f"):
            self.assertIsNone(stats[key], key)

    def test_equal_observations_have_no_r_squared(self):
        # Seven observations of 0.1: their mean in binary leaves a remainder
        # of 1E-33 that must not pass for a spread.  The model has no
        # constant term, so its sum of squares is not 0.
        source = ('VARIABLES x, y;\nPARAMETERS a = 1, b = 0.5;\nFUNCTION y = a * x + b * x * x;\nRESULTS "flat";\n'
                  "DATA;\n" + "".join("%d 0.1\n" % x for x in range(1, 8)))
        self.assertEqual(run(self.dir, "flat.qvf", source), 0)
        stats = strict_json(open(os.path.join(self.dir, "flat.json"), encoding="utf-8").read())["statistics"]
        for key in ("r_squared", "adjusted_r_squared", "f", "prob_f"):
            self.assertIsNone(stats[key], key)
        # The least-squares sum of squares, y'y - y'X (X'X)^-1 X'y, in fractions.
        xs, y = range(1, 8), Fraction(1, 10)
        s11, s12, s22 = (sum(Fraction(x ** k) for x in xs) for k in (2, 3, 4))
        t1, t2 = sum(y * x for x in xs), sum(y * x * x for x in xs)
        explained = (s22 * t1 * t1 - 2 * s12 * t1 * t2 + s11 * t2 * t2) / (s11 * s22 - s12 * s12)
        close(self, stats["sum_of_squares"], float(7 * y * y - explained), 1e-9, "sum_of_squares")


class FileRules(Workspace):
    def test_title_bytes_that_are_not_utf8_become_replacement_characters(self):
        source = ('TITLE "caf\xe9 and \xff\xc3";\nVARIABLES x, y;\nPARAMETERS a = 1;\nFUNCTION y = a * x;\n'
                  'RESULTS "t";\nDATA;\n1 1\n2 2.1\n3 2.9\n')
        run(self.dir, "t.qvf", source)
        raw = open(os.path.join(self.dir, "t.json"), "rb").read()
        doc = strict_json(raw.decode("utf-8"))
        self.assertEqual(doc["title"], "caf\ufffd and \ufffd\ufffd")

    def test_sweep_has_one_entry_per_grid_point(self):
        source = open(os.path.join(FIXTURES, "..", "e2e", "sweep.qvf")).read()
        run(self.dir, "sweep.qvf", source.replace("DATA", 'RESULTS "sweep";\nDATA', 1))
        doc = strict_json(open(os.path.join(self.dir, "sweep.json"), encoding="utf-8").read())
        self.assertIn("sweep", doc)
        self.assertGreater(len(doc["sweep"]), 1)
        for point in doc["sweep"]:
            self.assertEqual(list(point), ["start", "stop", "sum_of_squares"])
            self.assertEqual(list(point["start"]), [p["name"] for p in doc["parameters"]])

    def test_a_file_that_cannot_be_written_gives_status_4(self):
        source = ('VARIABLES x, y;\nPARAMETERS a = 1;\nFUNCTION y = a * x;\nRESULTS "no/such/dir/r";\n'
                  "DATA;\n1 1\n2 2.1\n3 2.9\n")
        self.assertEqual(run(self.dir, "w.qvf", source), 4)
        listing = open(os.path.join(self.dir, "w.lst"), encoding="latin-1").read()
        self.assertIn("Error: unable to open results file: no/such/dir/r.json", listing)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
