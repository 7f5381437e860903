#!/usr/bin/env python3
"""Writes derivative_reference.inc: the partial derivatives of every built-in
function at chosen arguments, for builtin_derivatives_test.cpp.

Each function is written here once more, from its definition in the manual,
in mpmath; its partials are mpmath.diff of that definition in each argument
with a step of 1e-20 relative, at 320 digits (the slope of TANH(300) is
1e-260 beside a value of 1), so the reference shares nothing with the
derivative rules under test but the definitions.  Where the definition has
a kink or a jump at the point, the expected value is the one-sided rule the
manual states, written out with its reason.

The angle unit is the program's: under DEGREES an angle argument is
multiplied by the double 0.0174532925199433 and an angle result by the
double 57.29577951308232, exactly as here.

Each row has a tolerance per partial, relative to the larger of the expected
value's magnitude and the row's scale (0 unless a partial is near a zero of
its own); a tolerance of 0 asks for the expected value exactly, as for the
infinite slopes and the zeros of the rules.  The tolerances are those of the
program's computation, not of the reference, whose digits are all good:

- closed forms: 1e-13 (the largest error measured is 4e-15);
- TAN near its pole: the argument in radians, rounded to a double, moves the
  value by 1e-16 times x tan'(x) / tan(x), 2e5 at 89.999 degrees: 1e-11;
- NORMAL: its factor 1/sqrt(2 pi) is 0.39894228034270457 in the program,
  1.5e-10 low, and its slope is -a times its value: 2e-10;
- GAMMA, GAMMAI and FAC: the slope is the value times the digamma function,
  and the value is the reciprocal-gamma series, good to about 2e-8: 5e-8;
- BETAI in x: the density, whose log beta function is a difference of log
  gammas of up to a few hundred: 1e-12; in the shape parameters, the
  extrapolated central differences of values the continued fraction gives
  to about 1e-8 (2e-7 is the largest error measured): 2e-6, and 1e-4 where
  the step spans the fraction's change of branch at x = (a + 1)/(a + b + 2),
  where the value jumps by about 2e-8;
- the elliptic integrals in the modular angle: extrapolated central
  differences of values good to the last place or two (1e-10 is the
  largest error measured): 1e-8.

Run it with Python 3 and mpmath from the directory it is in (it takes about
half a minute):
    python3 make_derivative_reference.py > derivative_reference.inc
"""
import math

import mpmath as mp

mp.mp.dps = 320

INF = float("inf")
DEG_TO_RAD = mp.mpf(0.0174532925199433)
RAD_TO_DEG = mp.mpf(57.29577951308232)
COMPLETE_AMPLITUDE = mp.mpf(1.5707963267948866)

EXACT = 1e-13
GAMMA_SERIES = 5e-8
NORMAL_FACTOR = 2e-10
NEAR_POLE = 1e-11
SHAPE_DIFFERENCE = 2e-6
BRANCH_CHANGE = 1e-4
BETA_DENSITY = 1e-12
MODULAR_DIFFERENCE = 1e-8


def to_radians(degrees, angle):
    return angle * DEG_TO_RAD if degrees else mp.mpf(angle)


def to_angle(degrees, radians):
    return radians * RAD_TO_DEG if degrees else radians


def fmod(a, b):
    return a - b * mp.floor(a / b) if a / b >= 0 else a - b * mp.ceil(a / b)


def bearing(deg, a):
    t = mp.pi / 2 - to_radians(deg, a)
    return to_angle(deg, t - 2 * mp.pi * mp.floor(t / (2 * mp.pi)))


def polar_angle(deg, a, b):
    t = mp.pi / 2 - mp.atan2(a, b)
    if t < 0:
        t += 2 * mp.pi
    return to_angle(deg, t)


def cotangent(deg, a):
    x = to_radians(deg, a)
    if abs(fmod(x, mp.pi / 2)) < mp.mpf("1e-10"):
        return mp.mpf(0)
    return mp.cot(x)


def legendre(integral, complete, deg, alpha, phi):
    m = mp.sin(to_radians(deg, alpha)) ** 2
    x = to_radians(deg, phi)
    if x >= COMPLETE_AMPLITUDE:
        return complete(m)
    return integral(x, m)


def whole(x):
    return int(x)


# name: (number of arguments, definition(degrees, a, b, c, d), arguments
# whose derivative is 0 by the rules: the truncated orders)
FUNCTIONS = {
    "EXP": (1, lambda g, a, b, c, d: mp.exp(a), ()),
    "ABS": (1, lambda g, a, b, c, d: abs(a), ()),
    "FABS": (1, lambda g, a, b, c, d: abs(a), ()),
    "LN": (1, lambda g, a, b, c, d: mp.log(a), ()),
    "LOG": (1, lambda g, a, b, c, d: mp.log(a), ()),
    "LOG10": (1, lambda g, a, b, c, d: mp.log10(a), ()),
    "LOG2": (1, lambda g, a, b, c, d: mp.log(a, 2), ()),
    "SQRT": (1, lambda g, a, b, c, d: mp.sqrt(a), ()),
    "NORMAL": (1, lambda g, a, b, c, d: mp.npdf(a), ()),
    "NPD": (3, lambda g, a, b, c, d: mp.exp(-(a - b) ** 2 / (2 * c * c)) / (c * mp.sqrt(2 * mp.pi)), ()),
    "MAX": (2, lambda g, a, b, c, d: b if b > a else a, ()),
    "MIN": (2, lambda g, a, b, c, d: b if b < a else a, ()),
    "STEP": (2, lambda g, a, b, c, d: mp.mpf(1 if a <= b else 0), ()),
    "PULSE": (3, lambda g, a, b, c, d: mp.mpf(1 if a <= b <= c else 0), ()),
    "SEL": (4, lambda g, a, b, c, d: c if a < b else d, ()),
    "MOD": (2, lambda g, a, b, c, d: a if b == 0 else fmod(a, b), ()),
    "FLOOR": (1, lambda g, a, b, c, d: mp.floor(a), ()),
    "INT": (1, lambda g, a, b, c, d: mp.floor(a), ()),
    "CEIL": (1, lambda g, a, b, c, d: mp.ceil(a), ()),
    "ROUND": (1, lambda g, a, b, c, d: mp.floor(a + 0.5) if a >= 0 else mp.ceil(a - 0.5), ()),
    "RANDOM": (0, None, ()),
    "SIN": (1, lambda g, a, b, c, d: mp.sin(to_radians(g, a)), ()),
    "COS": (1, lambda g, a, b, c, d: mp.cos(to_radians(g, a)), ()),
    "TAN": (1, lambda g, a, b, c, d: mp.tan(to_radians(g, a)), ()),
    "ACOS": (1, lambda g, a, b, c, d: to_angle(g, mp.acos(a)), ()),
    "ASIN": (1, lambda g, a, b, c, d: to_angle(g, mp.asin(a)), ()),
    "ATAN": (1, lambda g, a, b, c, d: to_angle(g, mp.atan(a)), ()),
    "SEC": (1, lambda g, a, b, c, d: mp.sec(to_radians(g, a)), ()),
    "CSC": (1, lambda g, a, b, c, d: mp.csc(to_radians(g, a)), ()),
    "COT": (1, lambda g, a, b, c, d: cotangent(g, a), ()),
    "HAV": (1, lambda g, a, b, c, d: (1 - mp.cos(to_radians(g, a))) / 2, ()),
    "COSH": (1, lambda g, a, b, c, d: mp.cosh(to_radians(g, a)), ()),
    "SINH": (1, lambda g, a, b, c, d: mp.sinh(to_radians(g, a)), ()),
    "TANH": (1, lambda g, a, b, c, d: mp.tanh(to_radians(g, a)), ()),
    "DEG": (1, lambda g, a, b, c, d: a * RAD_TO_DEG, ()),
    "RAD": (1, lambda g, a, b, c, d: a * DEG_TO_RAD, ()),
    "RTOPA": (2, lambda g, a, b, c, d: polar_angle(g, a, b), ()),
    "RTOPD": (2, lambda g, a, b, c, d: mp.hypot(a, b), ()),
    "PTORX": (2, lambda g, a, b, c, d: b * mp.cos(to_radians(g, a)), ()),
    "PTORY": (2, lambda g, a, b, c, d: b * mp.sin(to_radians(g, a)), ()),
    "PTOC": (1, lambda g, a, b, c, d: bearing(g, a), ()),
    "CTOP": (1, lambda g, a, b, c, d: bearing(g, a), ()),
    "GAMMA": (1, lambda g, a, b, c, d: mp.gamma(a), ()),
    "GAMMAI": (1, lambda g, a, b, c, d: mp.rgamma(a), ()),
    "GAMMALN": (1, lambda g, a, b, c, d: mp.loggamma(a), ()),
    "FAC": (1, lambda g, a, b, c, d: mp.gamma(a + 1), ()),
    "BETAI": (3, lambda g, a, b, c, d: mp.betainc(b, c, 0, a, regularized=True), ()),
    "ERF": (1, lambda g, a, b, c, d: mp.erf(a), ()),
    "PAREA": (1, lambda g, a, b, c, d: mp.ncdf(a), ()),
    "J0": (1, lambda g, a, b, c, d: mp.besselj(0, a), ()),
    "J1": (1, lambda g, a, b, c, d: mp.besselj(1, a), ()),
    "JN": (2, lambda g, a, b, c, d: mp.besselj(whole(a), b), (0,)),
    "Y0": (1, lambda g, a, b, c, d: mp.bessely(0, a), ()),
    "Y1": (1, lambda g, a, b, c, d: mp.bessely(1, a), ()),
    "YN": (2, lambda g, a, b, c, d: mp.bessely(whole(a), b), (0,)),
    "CHEBY": (2, lambda g, a, b, c, d: mp.chebyt(whole(a + 0.00001), b), (0,)),
    "T": (2, lambda g, a, b, c, d: mp.chebyt(whole(a + 0.00001), b), (0,)),
    "EI1": (2, lambda g, a, b, c, d: legendre(mp.ellipf, mp.ellipk, g, a, b), ()),
    "EI2": (2, lambda g, a, b, c, d: legendre(mp.ellipe, mp.ellipe, g, a, b), ()),
    "EIC1": (1, lambda g, a, b, c, d: mp.ellipk(mp.sin(to_radians(g, a)) ** 2), ()),
    "EIC2": (1, lambda g, a, b, c, d: mp.ellipe(mp.sin(to_radians(g, a)) ** 2), ()),
}

D, R = True, False


def case(name, deg, args, tolerance=EXACT, expected=None, scale=0.0, numeric=(), numeric_tolerance=None):
    """A row: the function, the angle unit, the arguments; the expected
    partials where they are the stated rule rather than the derivative of
    the definition; the arguments differenced numerically by the program,
    which get numeric_tolerance."""
    return dict(name=name, deg=deg, args=[float(x) for x in args], tolerance=tolerance, expected=expected,
                scale=scale, numeric=numeric, numeric_tolerance=numeric_tolerance)


CASES = [
    # Exponential, logarithms, square root: below -700 EXP is 0, and so is its slope.
    case("EXP", R, [1.5]), case("EXP", R, [-30]), case("EXP", R, [-720], expected=[0]),
    case("LN", R, [0.001]), case("LN", R, [7.25]), case("LOG", R, [1e-300]),
    case("LOG10", R, [3]), case("LOG10", R, [1e250]), case("LOG2", R, [0.7]), case("LOG2", R, [1024]),
    case("SQRT", R, [2]), case("SQRT", R, [1e-300]),
    # At 0 the slope of the square root is infinite.
    case("SQRT", R, [0], expected=[INF]),
    # ABS: at 0 the right-hand slope.
    case("ABS", R, [-2.5]), case("ABS", R, [3]), case("ABS", R, [0], expected=[1]), case("FABS", R, [-0.25]),
    # NORMAL's factor 1/sqrt(2 pi) is 0.39894228034270457 in the program,
    # 1.5e-10 low, and its slope is -a times its value.
    case("NORMAL", R, [0.7], NORMAL_FACTOR), case("NORMAL", R, [-3], NORMAL_FACTOR), case("NORMAL", R, [0]),
    case("NPD", R, [1.3, 0.4, 0.8]), case("NPD", R, [-2, 1, 1.5]), case("NPD", R, [0.1, 0.1, 2]),
    case("NPD", R, [2, 1, -0.5]),
    # An underflowed density has underflowed slopes.
    case("NPD", R, [40, 0, 1], expected=[0, 0, 0]),
    case("MAX", R, [1, 2]), case("MAX", R, [3, -2]), case("MIN", R, [1, 2]), case("MIN", R, [3, -2]),
    # A tie: the slope a small increase of a sees, MAX(a + h, a) = a + h and MIN(a + h, a) = a.
    case("MAX", R, [1.5, 1.5], expected=[1, 0]), case("MIN", R, [1.5, 1.5], expected=[0, 1]),
    case("SEL", R, [1, 2, 3, 4]), case("SEL", R, [2, 1, 3, 4]),
    # SEL(a, a, c, d) selects d.
    case("SEL", R, [2, 2, 3, 4], expected=[0, 0, 0, 1]),
    case("MOD", R, [7.5, 2]), case("MOD", R, [-7.5, 2]), case("MOD", R, [7.5, -2]), case("MOD", R, [0.3, 5]),
    # b = 0 gives a itself; at a jump, the piece whose value is given:
    # MOD(6, 2) = 6 - 3 * 2 has slope -3 in b.
    case("MOD", R, [2.5, 0], expected=[1, 0]), case("MOD", R, [6, 2], expected=[1, -3]),
    case("STEP", R, [1, 2]), case("STEP", R, [2, 2], expected=[0, 0]),
    case("PULSE", R, [1, 2, 3]), case("PULSE", R, [1, 1, 3], expected=[0, 0, 0]),
    case("FLOOR", R, [2.5]), case("INT", R, [-2.5]), case("CEIL", R, [0.2]), case("ROUND", R, [-1.7]),
    case("ROUND", R, [0.5], expected=[0]),
    case("RANDOM", R, []),
    # Trigonometric functions, both angle units.
    case("SIN", D, [30]), case("SIN", D, [-200]), case("SIN", R, [1]), case("SIN", R, [100]),
    case("COS", D, [60]), case("COS", D, [400]), case("COS", R, [2]), case("COS", R, [-0.5]),
    case("TAN", D, [30]), case("TAN", D, [89.999], NEAR_POLE), case("TAN", R, [1.2]), case("TAN", R, [-3]),
    case("ACOS", D, [0.3]), case("ACOS", R, [-0.9]), case("ACOS", R, [0.999999]),
    case("ASIN", D, [-0.6]), case("ASIN", R, [0.25]), case("ASIN", R, [1e-200]),
    # At +-1 the inverse sine and cosine have infinite slopes.
    case("ASIN", D, [1], expected=[INF]), case("ASIN", R, [-1], expected=[INF]),
    case("ACOS", D, [1], expected=[-INF]), case("ACOS", R, [-1], expected=[-INF]),
    case("ATAN", D, [2]), case("ATAN", R, [-0.5]), case("ATAN", R, [1e10]),
    case("SEC", D, [40]), case("SEC", R, [3]), case("CSC", D, [-70]), case("CSC", R, [0.01]),
    case("COT", D, [20]), case("COT", D, [135]), case("COT", R, [0.5]), case("COT", R, [-2]),
    # COT is 0 within 1e-10 of a multiple of 90 degrees; its slope there is
    # -(1 + 0^2): the cotangent's at the odd multiples.
    case("COT", D, [90], expected=[-float(DEG_TO_RAD)]), case("COT", R, [0], expected=[-1]),
    case("HAV", D, [75]), case("HAV", R, [-1]), case("HAV", R, [4]),
    case("COSH", D, [50]), case("COSH", R, [2]), case("COSH", R, [-0.3]),
    case("SINH", D, [-30]), case("SINH", R, [0]), case("SINH", R, [5]),
    case("TANH", D, [60]), case("TANH", R, [0.4]), case("TANH", R, [-20]), case("TANH", R, [300]),
    case("DEG", D, [2]), case("DEG", R, [2]), case("RAD", D, [2]), case("RAD", R, [2]),
    # Coordinates.
    case("RTOPA", D, [1, 2]), case("RTOPA", D, [-3, 0.5]), case("RTOPA", R, [-1, -1]), case("RTOPA", R, [2, -1e-5]),
    case("RTOPA", R, [1e200, 3e200]),
    # On the positive x axis the angle wraps from a full turn to 0: the
    # slope of the branch whose value it gives, 0 in a and a / r^2 in b.
    case("RTOPA", R, [4, 0], expected=[0, 0.25]),
    # At the origin the angle has no derivative.
    case("RTOPA", D, [0, 0], expected=[INF, INF]),
    case("RTOPD", R, [3, 4]), case("RTOPD", R, [-1e-200, 2e-200]), case("RTOPD", R, [1e300, -1e300]),
    # At the origin slope 1 in each coordinate, as ABS at 0.
    case("RTOPD", R, [0, 0], expected=[1, 1]),
    case("PTORX", D, [30, 2]), case("PTORX", R, [2, -1.5]), case("PTORY", D, [-120, 3]), case("PTORY", R, [1, 0.5]),
    case("PTOC", D, [30]), case("PTOC", D, [400]), case("PTOC", R, [1]), case("CTOP", D, [-100]),
    case("CTOP", R, [7]),
    # Gamma functions: the series' accuracy.
    case("GAMMA", R, [0.5], GAMMA_SERIES), case("GAMMA", R, [3.7], GAMMA_SERIES),
    case("GAMMA", R, [-3.5], GAMMA_SERIES), case("GAMMA", R, [-0.999], GAMMA_SERIES),
    case("GAMMA", R, [1e-8], GAMMA_SERIES), case("GAMMA", R, [60.25], GAMMA_SERIES),
    case("GAMMA", R, [170], GAMMA_SERIES),
    case("GAMMAI", R, [0.5], GAMMA_SERIES), case("GAMMAI", R, [2.5], GAMMA_SERIES),
    case("GAMMAI", R, [-2.2], GAMMA_SERIES), case("GAMMAI", R, [-1.0001], GAMMA_SERIES),
    case("GAMMAI", R, [150], GAMMA_SERIES),
    case("GAMMAI", R, [0], GAMMA_SERIES), case("GAMMAI", R, [-1], GAMMA_SERIES),
    case("GAMMAI", R, [-2], GAMMA_SERIES), case("GAMMAI", R, [-3], GAMMA_SERIES),
    case("GAMMAI", R, [-4], GAMMA_SERIES),
    case("FAC", R, [3], GAMMA_SERIES), case("FAC", R, [-0.5], GAMMA_SERIES), case("FAC", R, [-4.5], GAMMA_SERIES),
    case("FAC", R, [100.5], GAMMA_SERIES),
    case("GAMMALN", R, [0.001]), case("GAMMALN", R, [0.5]), case("GAMMALN", R, [3]), case("GAMMALN", R, [1e6]),
    # BETAI(x, a, b): the density in x, central differences in a and b.
    case("BETAI", R, [0.3, 2, 3], BETA_DENSITY, numeric=(1, 2)),
    case("BETAI", R, [0.9, 0.5, 0.5], BETA_DENSITY, numeric=(1, 2)),
    case("BETAI", R, [0.01, 5, 1.5], BETA_DENSITY, numeric=(1, 2)),
    case("BETAI", R, [0.5, 40, 60], BETA_DENSITY, numeric=(1, 2)),
    case("BETAI", R, [0.6, 1, 1], BETA_DENSITY, numeric=(1, 2)),
    case("BETAI", R, [0.999, 3, 0.2], BETA_DENSITY, numeric=(1, 2)),
    case("BETAI", R, [0.2, 0.05, 7], BETA_DENSITY, numeric=(1, 2)),
    # x = (a + 1) / (a + b + 2): the continued fraction changes branch here.
    case("BETAI", R, [0.5, 40, 40], BETA_DENSITY, numeric=(1, 2), numeric_tolerance=BRANCH_CHANGE),
    # At the ends of x the value is 0 or 1 whatever the shapes; the density is
    # infinite, its finite limit (b at x = 0 when a = 1), or 0.
    case("BETAI", R, [0, 0.5, 2], expected=[INF, 0, 0]), case("BETAI", R, [0, 1, 2.5], BETA_DENSITY, expected=[2.5, 0, 0]),
    case("BETAI", R, [0, 3, 2], expected=[0, 0, 0]), case("BETAI", R, [1, 2, 0.5], expected=[INF, 0, 0]),
    case("BETAI", R, [1, 4, 1], BETA_DENSITY, expected=[4, 0, 0]),
    case("ERF", R, [0]), case("ERF", R, [0.5]), case("ERF", R, [-2]), case("ERF", R, [7]),
    case("PAREA", R, [0]), case("PAREA", R, [1.96]), case("PAREA", R, [-4]),
    # Bessel functions; J1'(0) = 1/2.
    case("J0", R, [1]), case("J0", R, [-7]), case("J0", R, [40.5]), case("J1", R, [0]), case("J1", R, [1e-8]),
    case("J1", R, [2.5]), case("J1", R, [-15]),
    case("JN", R, [0, 1.5]), case("JN", R, [2, 3]), case("JN", R, [3.9, 0.5]), case("JN", R, [-2, 4]),
    case("JN", R, [5, 20]), case("JN", R, [30, 10]),
    case("Y0", R, [0.1]), case("Y0", R, [3]), case("Y1", R, [1e-3]), case("Y1", R, [6]),
    case("YN", R, [0, 2]), case("YN", R, [2, 0.5]), case("YN", R, [-3, 5]), case("YN", R, [10, 30]),
    case("YN", R, [25, 4]),
    # Chebyshev polynomials; the order is the run's, 2.9999999 + 0.00001 truncated to 3.
    case("CHEBY", R, [0, 0.3]), case("CHEBY", R, [1, -0.4]), case("CHEBY", R, [2, 0.7]),
    case("CHEBY", R, [2.9999999, 0.5], scale=1), case("T", R, [7, -0.35]), case("T", R, [5, 1]), case("T", R, [6, -1]),
    case("T", R, [12, 2.5]), case("CHEBY", R, [40, 0.9]),
    # Elliptic integrals: exact in the amplitude, differenced in the modular angle.
    case("EI1", D, [30, 40], numeric=(0,)), case("EI1", D, [80, 70], numeric=(0,)),
    case("EI1", D, [-45, -60], numeric=(0,)), case("EI1", R, [0.5, 1.2], numeric=(0,)),
    case("EI1", R, [1.5, 1.5], numeric=(0,)), case("EI1", D, [10, 5], numeric=(0,)),
    case("EI2", D, [30, 40], numeric=(0,)), case("EI2", D, [80, 70], numeric=(0,)),
    case("EI2", R, [0.5, 1.2], numeric=(0,)), case("EI2", R, [-1.2, 0.3], numeric=(0,)),
    case("EI2", D, [60, 89.99], numeric=(0,)),
    # From the amplitude of 90 degrees on the value is the complete integral,
    # which does not change with it.
    case("EI1", D, [30, 90], numeric=(0,)), case("EI1", R, [0.5, 2], numeric=(0,)),
    case("EI2", D, [50, 120], numeric=(0,)),
    case("EIC1", D, [10], numeric=(0,)), case("EIC1", D, [45], numeric=(0,)), case("EIC1", D, [89], numeric=(0,)),
    case("EIC1", R, [1], numeric=(0,)), case("EIC1", R, [-0.2], numeric=(0,)),
    case("EIC2", D, [10], numeric=(0,)), case("EIC2", D, [45], numeric=(0,)), case("EIC2", D, [89], numeric=(0,)),
    case("EIC2", R, [1], numeric=(0,)), case("EIC2", R, [-1.5], numeric=(0,)),
]


def partials(row):
    arity, definition, truncated = FUNCTIONS[row["name"]]
    args = [mp.mpf(x) for x in row["args"]] + [mp.mpf(0)] * (4 - len(row["args"]))
    result = []
    for i in range(arity):
        if i in truncated:
            result.append(mp.mpf(0))
            continue

        def along(t, i=i):
            shifted = list(args)
            shifted[i] = t
            return definition(row["deg"], *shifted)

        # A step relative to the argument, as a fixed one would leave the
        # domain of LN(1e-300) and the like.
        step = abs(args[i]) * mp.mpf("1e-20") if args[i] != 0 else mp.mpf("1e-20")
        result.append(mp.diff(along, args[i], h=step))
    return result + [mp.mpf(0)] * (4 - arity)


def literal(x):
    x = float(x)
    if math.isinf(x):
        return "INF" if x > 0 else "-INF"
    if x == 0:
        return "0"
    return repr(x)


def main():
    print("// derivative_reference.inc - written by make_derivative_reference.py; do not edit.")
    print("// {name, degrees, arguments, expected partials, tolerances, scale}")
    for row in CASES:
        arity = FUNCTIONS[row["name"]][0]
        assert len(row["args"]) == arity, row
        if row["expected"] is not None:
            expected = list(row["expected"]) + [0] * (4 - len(row["expected"]))
        else:
            expected = partials(row)
        tolerances = []
        for i in range(4):
            if i >= arity:
                tolerances.append(0)
            elif i in row["numeric"]:
                tolerances.append(row["numeric_tolerance"] or
                                  (SHAPE_DIFFERENCE if row["name"] == "BETAI" else MODULAR_DIFFERENCE))
            elif expected[i] == 0 or math.isinf(float(expected[i])):
                tolerances.append(0)
            else:
                tolerances.append(row["tolerance"])
        args = row["args"] + [0.0] * (4 - len(row["args"]))
        print('{"%s", %s, {%s}, {%s}, {%s}, %s},' % (
            row["name"], "DEGREES" if row["deg"] else "RADIANS", ", ".join(literal(x) for x in args),
            ", ".join(literal(x) for x in expected), ", ".join(literal(x) for x in tolerances),
            literal(row["scale"])))


if __name__ == "__main__":
    main()
