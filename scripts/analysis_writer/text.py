"""text.py - the spelling of an analysis file: keyword case, numbers in
their several written forms, strings with escapes, fresh names, and the
layout of statements (indentation, comments)."""

# Words the language keeps for itself, the built-in function names and the
# built-in names: none of them may be declared.
KEYWORDS = """angletype break confidence connect connect2 constant constrain continue
correlate covariance data dataskip do domain double else for function grid if iteration
iterations model noecho nogrid nomark nomark2 nopause notitle noxlabel noylabel nplot output
parameter parameters plot poutput presolution print rplot splot stop sweep title to tolerance
values var variable variables while width xlabel xvar xvar2 ylabel yvar yvar2""".split()
FUNCTIONS = """abs acos asin atan betai ceil cheby cos cosh cot csc ctop deg ei1 ei2 eic1 eic2
erf exp fabs fac floor gamma gammai gammaln hav int j0 j1 jn ln log log10 log2 max min mod
normal npd parea printf ptoc ptorx ptory pulse rad random return round rtopa rtopd sec sel sin
sinh sqrt step t tan tanh y0 y1 yn""".split()
BUILT_IN = ["predicted", "residual", "obs", "pi", "srand", "degrees", "radians"]
RESERVED = set(KEYWORDS) | set(FUNCTIONS) | set(BUILT_IN)


def word(rng, text):
    """A keyword or function name in one of the cases people write."""
    roll = rng.random()
    if roll < 0.6:
        return text.upper()
    if roll < 0.85:
        return text.lower()
    if roll < 0.95:
        return text.capitalize()
    return "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in text)


def plain(value):
    """The shortest decimal text that reads back as the same double."""
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    return repr(float(value))


def number(rng, value):
    """A non-negative value written in one of the number forms of the language."""
    if value < 0:
        raise ValueError("numbers are written without a sign")
    roll = rng.random()
    if value == int(value) and value < 1e6:
        whole = int(value)
        if roll < 0.08:
            return f"{whole}."
        if roll < 0.14 and whole >= 60:
            return base60(whole)
        if roll < 0.18:
            return f"{whole}e0" if rng.random() < 0.5 else f"{whole}D0"
        return str(whole)
    if roll < 0.12:
        mantissa, exponent = f"{value:.6e}".split("e")
        letter = rng.choice("EeDd")
        return f"{mantissa.rstrip('0').rstrip('.')}{letter}{int(exponent)}"
    if roll < 0.2 and 0 < value < 1:
        return f"{value:.6g}".lstrip("0") if f"{value:.6g}".startswith("0.") else f"{value:.6g}"
    return f"{value:.6g}" if rng.random() < 0.7 else plain(value)


def base60(whole):
    """A whole number as colon-separated base-60 fields (90 -> 1:30)."""
    fields = []
    while whole > 0 and len(fields) < 3:
        fields.append(whole % 60)
        whole //= 60
    if whole:
        fields.append(whole)
    fields.reverse()
    return str(fields[0]) + "".join(f":{f:02d}" for f in fields[1:])


def signed(rng, value):
    """A value in a place that takes a constant expression: a sign when negative."""
    if value < 0:
        return "-" + number(rng, -value)
    return number(rng, value)


def string(rng, text, escapes=True):
    """A quoted string; now and then with escapes that read back as the same characters."""
    out = []
    for c in text:
        if c == '"':
            out.append('\\"')
        elif c == "\\":
            out.append("\\\\")
        elif escapes and c.isalpha() and c not in "abfnrtvx" and rng.random() < 0.03:
            out.append("\\" + c)
        elif escapes and c.isalpha() and rng.random() < 0.02:
            out.append(f"\\x{ord(c):03x}")
        else:
            out.append(c)
    if escapes and rng.random() < 0.05:
        out.append(rng.choice(["\\n", "\\t", "\\'", "\\a", "\\x7e", "\\q"]))
    return '"' + "".join(out) + '"'


TITLE_WORDS = """decay growth rate enzyme fit curve model test run sample batch cooling dose
response trial plateau signal noise drift peak phase week day night series lab field""".split()


def title_text(rng, longest=60):
    words = [rng.choice(TITLE_WORDS) for _ in range(rng.randint(1, 6))]
    text = " ".join(words).capitalize()
    if rng.random() < 0.15:
        text += rng.choice([" (v2)", ": 95% band", " - caf\u00e9", ", a < b & c > d", " #3", " 'quoted'"])
    return text[:longest]


NAME_STEMS = {
    "input": ["x", "t", "z", "s", "u", "w", "conc", "dose", "temp", "time", "depth", "light", "x_1",
              "$in", "#n", "_u", "pH", "load", "age", "dist"],
    "dependent": ["y", "v", "resp", "yobs", "signal", "c", "q", "height", "count_", "$y"],
    "parameter": ["a", "b", "c0", "k", "Vmax", "Km", "b1", "b2", "b3", "b4", "r", "t0", "K", "amp",
                  "rate", "_p", "$q", "theta", "lam", "off", "gain", "base_", "h"],
    "work": ["e", "w0", "tmp", "acc", "s1", "lag", "cnt", "tot", "prev", "g", "m", "term", "part",
             "$w", "#k", "_z", "buf", "sum2", "val", "q9"],
    "array": ["arr", "tab", "w", "coef", "hist", "grid_", "m2", "$a", "lut", "v"],
    "constant": ["g0", "days", "room", "n0", "lim", "c_", "$c", "unit", "half"],
    "loop": ["i", "j", "n", "kk", "ii", "jj", "idx", "step_"],
}
LONG_NAME = "a_rather_long_name_that_runs_well_past_thirty_characters"


class Names:
    """Fresh names for one analysis, distinct without regard to case."""

    def __init__(self, rng):
        self.rng = rng
        self.taken = set()

    def fresh(self, role):
        for attempt in range(200):
            stem = self.rng.choice(NAME_STEMS[role])
            if attempt > 5 or self.rng.random() < 0.3:
                stem += str(self.rng.randint(1, 99))
            if role != "loop" and self.rng.random() < 0.01:
                stem = LONG_NAME[: 31 + self.rng.randint(0, 20)] + str(self.rng.randint(0, 9))
            key = stem.lower()[:30]
            if key not in self.taken and key not in RESERVED:
                self.taken.add(key)
                return stem
        raise RuntimeError("out of names")

    def reserve(self, name):
        self.taken.add(name.lower()[:30])


def ref(rng, name):
    """A use of a declared name, now and then in another case."""
    if rng.random() < 0.08:
        return name.swapcase()
    return name


def indent(text, by="  "):
    return "\n".join(by + line if line else line for line in text.split("\n"))


COMMENTS = ["the model", "work variables", "keep this", "from the lab book", "see notes",
            "TODO check units", "per observation", "a comment with \u00e9 and \u00fc", "x = y; not code",
            "/* not nested", "ends here"]


def comment(rng):
    text = rng.choice(COMMENTS)
    if rng.random() < 0.7:
        return "// " + text
    if rng.random() < 0.5:
        return "/* " + text.replace("*/", "") + " */"
    return "/*\n * " + text.replace("*/", "") + "\n */"

