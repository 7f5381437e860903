"""expressions.py - random expressions and statements of the model program
that compute values for the work variables of their own ("scratch")
without ever failing: every division, remainder, logarithm, root and
exponential is kept inside its domain by the way it is written, every
subscript is in range and every loop ends.  These statements exercise the
interpreter, and their values reach the listing and the files through
OUTPUT, SPLOT and CORRELATE; the model value itself never depends on them."""

from .text import number, ref, word, indent

# Functions that are defined for every finite argument (ATAN and friends),
# with their number of arguments.
TOTAL_FUNCTIONS = [("ABS", 1), ("FABS", 1), ("ATAN", 1), ("COS", 1), ("SIN", 1), ("TANH", 1),
                   ("ERF", 1), ("PAREA", 1), ("NORMAL", 1), ("FLOOR", 1), ("CEIL", 1), ("INT", 1),
                   ("ROUND", 1), ("DEG", 1), ("RAD", 1), ("HAV", 1), ("J0", 1), ("J1", 1),
                   ("CTOP", 1), ("PTOC", 1), ("MAX", 2), ("MIN", 2), ("MOD", 2), ("STEP", 2),
                   ("RTOPD", 2), ("RTOPA", 2), ("PTORX", 2), ("PTORY", 2), ("PULSE", 3),
                   ("SEL", 4), ("SINH", 1), ("COSH", 1)]


class Scope:
    """The names a scratch expression may read, and the scratch names it may write."""

    def __init__(self, rng, readable, scratch, arrays):
        self.rng = rng
        self.readable = list(readable)      # names of numeric values, any kind
        self.scratch = list(scratch)        # scalar work variables of our own
        self.arrays = list(arrays)          # (name, dims) of writable arrays of our own
        self.constant_arrays = []           # (name, dims) of CONSTANT arrays
        self.loop_names = []                # free loop counters
        self.bound = {}                     # loop counter -> its exclusive upper bound
        self.printf_counter = None          # (array name) that limits PRINTF output
        self.loop_depth = 0


def literal(rng):
    roll = rng.random()
    if roll < 0.4:
        return number(rng, rng.randint(0, 12))
    if roll < 0.8:
        return number(rng, round(rng.uniform(0, 10), rng.randint(1, 4)))
    if roll < 0.9:
        return rng.choice(["PI", "pi", "Pi"])
    return number(rng, rng.choice([0.5, 1e-3, 2.5e2, 1.25, 90, 180, 3600]))


def element(scope, name, dims):
    rng = scope.rng
    subs = []
    for extent in dims:
        inside = [c for c, (b, _) in scope.bound.items() if b <= extent]
        if inside and rng.random() < 0.6:
            c = rng.choice(inside)
            subs.append(f"{ref(rng, c)} - 1" if scope.bound[c][1] else ref(rng, c))
        elif rng.random() < 0.2:
            subs.append(f"Obs % {extent}")
        else:
            subs.append(number(rng, rng.randrange(extent)) if rng.random() < 0.8
                        else f"{rng.randrange(extent)}.{rng.randint(1, 9)}")
    return f"{ref(rng, name)}[{', '.join(subs) if rng.random() < 0.8 else ','.join(subs)}]"


def leaf(scope):
    rng = scope.rng
    roll = rng.random()
    if roll < 0.3:
        return literal(rng)
    every = scope.arrays + scope.constant_arrays
    if roll < 0.42 and every:
        return element(scope, *rng.choice(every))
    if roll < 0.5 and scope.bound:
        return ref(rng, rng.choice(list(scope.bound)))
    return ref(rng, rng.choice(scope.readable + scope.scratch))


def wrap(text):
    return "(" + text + ")"


def operand(text):
    """Parentheses around a signed operand, so that no two operators meet."""
    return wrap(text) if text[:1] in "-+!" else text


def expr(scope, depth=3):
    """A safe expression: it never fails, whatever the values it reads."""
    rng = scope.rng
    if depth <= 0 or rng.random() < 0.25:
        return leaf(scope)
    a = lambda: expr(scope, depth - 1)
    roll = rng.random()
    if roll < 0.25:
        op = rng.choice(["+", "-", "*", "+", "-", "*"])
        return f"{a()} {op} {operand(a())}" if rng.random() < 0.5 else wrap(f"{a()} {op} {operand(a())}")
    if roll < 0.32:
        return f"{operand(a())} / (1 + ABS({a()}))"
    if roll < 0.36:
        return f"{operand(a())} % (2 + {word(rng, 'floor')}(ABS({a()})))"
    if roll < 0.42:
        return rng.choice([f"{operand(a())}^2", f"ABS({a()}) ** 0.5", f"(1 + ABS({a()}))^-1",
                           f"{operand(leaf(scope))} ^ 3", f"2^{operand(leaf(scope))}^0"])
    if roll < 0.5:
        op = rng.choice(["<", "<=", ">", ">=", "==", "!=", "&&", "||"])
        return wrap(f"{a()} {op} {operand(a())}")
    if roll < 0.56:
        return rng.choice(["-", "!", "+", "-"]) + wrap(a()) if rng.random() < 0.6 \
            else "-" + leaf(scope).lstrip("-")
    if roll < 0.62:
        return wrap(f"{a()} ? {a()} : {a()}")
    if roll < 0.7:
        return rng.choice([f"{word(rng, 'exp')}({word(rng, 'min')}({a()}, 40))",
                           f"{word(rng, 'ln')}(1 + ABS({a()}))", f"LOG10(2 + {operand(a())}^2)",
                           f"LOG2(1 + ABS({a()}))", f"{word(rng, 'sqrt')}(ABS({a()}))",
                           f"LOG(1.5 + SIN({a()}))", f"GAMMALN(1 + ABS({a()}))",
                           f"CHEBY({rng.randint(0, 5)}, COS({a()}))", f"JN({rng.randint(0, 3)}, {a()})",
                           f"NPD({a()}, {a()}, 1 + ABS({a()}))", f"GAMMA(1 + MOD(ABS({a()}), 4))",
                           f"BETAI(PAREA({a()}), 1 + ABS({a()}), 2)", f"T({rng.randint(0, 4)}, SIN({a()}))",
                           f"ACOS(SIN({a()}))", f"ASIN(COS({a()}))", f"EIC1(MOD(ABS({a()}), 80))",
                           f"EI2(MOD(ABS({a()}), 80), {a()})", f"FAC(MOD(ABS({a()}), 10))",
                           f"Y0(1 + ABS({a()}))", f"YN(2, 1 + ABS({a()}))", f"GAMMAI(1 + MOD(ABS({a()}), 5))",
                           f"TAN(ATAN({a()}))", f"SEC(ATAN({a()}))", f"CSC(1 + MOD(ABS({a()}), 60))",
                           f"COT(1 + MOD(ABS({a()}), 60))", f"EI1(MOD(ABS({a()}), 80), {a()})",
                           f"EIC2(MOD(ABS({a()}), 80))", f"Y1(1 + ABS({a()}))"])
    name, arity = rng.choice(TOTAL_FUNCTIONS)
    if rng.random() < 0.15:
        # Between arguments the comma may be left out; kept to plain names and numbers.
        simple = [ref(rng, rng.choice(scope.readable)) if rng.random() < 0.5 else literal(rng).lstrip("(")
                  for _ in range(arity)]
        return f"{word(rng, name.lower())}({' '.join(simple)})"
    return f"{word(rng, name.lower())}({', '.join(a() for _ in range(arity))})"


def target(scope):
    rng = scope.rng
    if scope.arrays and rng.random() < 0.3:
        return element(scope, *rng.choice(scope.arrays))
    return ref(rng, rng.choice(scope.scratch))


def assignment(scope):
    """One assignment-like expression statement on a scratch target."""
    rng = scope.rng
    roll = rng.random()
    if roll < 0.45:
        return f"{target(scope)} = {expr(scope)};"
    if roll < 0.6:
        op = rng.choice(["+=", "-=", "*="])
        return f"{target(scope)} {op} {expr(scope, 2)};"
    if roll < 0.65:
        return f"{target(scope)} /= 1 + ABS({expr(scope, 2)});"
    if roll < 0.75:
        t = target(scope)
        return rng.choice([f"{t}++;", f"{t}--;", f"{t} = ++{t};", f"{t} = --{t} + 1;"])
    if roll < 0.82 and len(scope.scratch) >= 2:
        a, b = rng.sample(scope.scratch, 2)
        return rng.choice([f"{a} = {b} = {expr(scope, 2)};", f"{a} = {expr(scope, 1)}, {b} = {expr(scope, 1)};",
                           f"{a} = {b}++ + 1;", f"{a} = --{b} * 2;", f"{a} += {b} -= 1;"])
    if roll < 0.88:
        return f"{target(scope)} = {word(scope.rng, 'random')}();"
    return f"{target(scope)} = {expr(scope, 4)};"


def condition(scope):
    rng = scope.rng
    op = rng.choice(["<", ">", "<=", ">=", "!=", "=="])
    return f"{expr(scope, 1)} {op} {operand(expr(scope, 1))}"


def if_statement(scope, depth):
    rng = scope.rng
    head = f"{word(rng, 'if')} ({condition(scope)})" if rng.random() < 0.85 \
        else f"{word(rng, 'if')} {condition(scope)} "
    text = f"{head} {body(scope, depth)}"
    if rng.random() < 0.5:
        text += f"\n{word(rng, 'else')} "
        text += if_statement(scope, depth - 1) if rng.random() < 0.3 and depth > 0 else body(scope, depth)
    return text


def body(scope, depth):
    rng = scope.rng
    if depth <= 0 or rng.random() < 0.5:
        return assignment(scope)
    parts = [statement(scope, depth - 1) for _ in range(rng.randint(0, 3))]
    if not parts:
        return "{ }" if rng.random() < 0.5 else ";"
    return "{\n" + indent("\n".join(parts)) + "\n}"


def leave(scope, counter):
    """A BREAK or CONTINUE under a condition on the loop counter."""
    rng = scope.rng
    kind = word(rng, rng.choice(["break", "continue"]))
    test = rng.choice([f"{ref(rng, counter)} % 2 == 1", f"{ref(rng, counter)} >= {rng.randint(1, 4)}",
                       f"{expr(scope, 1)} > {number(rng, rng.randint(0, 5))}"])
    return f"{word(rng, 'if')} ({test}) {kind};"


def loop(scope, depth):
    """A loop that ends: its counter is set before it and only ever rises."""
    rng = scope.rng
    if not scope.loop_names or scope.loop_depth >= 3:
        return assignment(scope)
    c = scope.loop_names.pop()
    extents = [d for _, dims in scope.arrays for d in dims] or [rng.randint(2, 6)]
    limit = rng.choice(extents)
    kind = rng.choice(["for", "for", "for", "open-for", "while", "while", "do", "forever"])
    # Every loop but the plain FOR raises its counter first, so that a CONTINUE
    # cannot skip it; its subscripts then take the counter less one.
    scope.loop_depth += 1
    scope.bound[c] = (limit, kind != "for")
    inner = [statement(scope, depth - 1) for _ in range(rng.randint(1, 3))]
    if rng.random() < 0.4:
        inner.insert(rng.randint(0, len(inner)), leave(scope, c))
    del scope.bound[c]
    scope.loop_depth -= 1
    scope.loop_names.append(c)
    if kind == "for":
        step = rng.choice([f"{c}++", f"++{c}", f"{c} += 1", f"{c} = {c} + 1"])
        return f"{word(rng, 'for')} ({c} = 0; {c} < {limit}; {step}) " + block(inner)
    if kind == "open-for":
        return f"{c} = 0;\n{word(rng, 'for')} (; {c} < {limit};) " + block([f"{c}++;"] + inner)
    if kind == "while":
        return f"{c} = 0;\n{word(rng, 'while')} ({c} < {limit}) " + block([f"{c}++;"] + inner)
    if kind == "do":
        return (f"{c} = 0;\n{word(rng, 'do')} " + block([f"{c} += 1;"] + inner) +
                f" {word(rng, 'while')} ({c} < {limit})" + (";" if rng.random() < 0.3 else ""))
    return f"{c} = 0;\n{word(rng, 'for')} (;;) " + block(
        [f"{c}++;", f"{word(rng, 'if')} ({c} > {limit}) {word(rng, 'break')};"] + inner)


def block(statements):
    return "{\n" + indent("\n".join(statements)) + "\n}"


PRINTF_FORMATS = ["%g", "%f", "%e", "%E", "%G", "%.3f", "%10.4e", "%-8.2g|", "%+g", "%a", "%A",
                  "%F", "%08.3f", "%#g", "%%", "%d", "%s", "% .2e"]


def printf(scope):
    """A PRINTF that prints only a few times in the whole run: its counter is an array
    element, which no pass over the data sets back."""
    rng = scope.rng
    if scope.printf_counter is None:
        return assignment(scope)
    count = rng.randint(1, 4)
    formats = [rng.choice(PRINTF_FORMATS) for _ in range(count)]
    values = [expr(scope, 1) for f in formats if f not in ("%%", "%d", "%s")]
    text = "obs " + " ".join(formats) + rng.choice(["\\n", "\\n", "\\t;\\n", " \\x041\\n"])
    args = ", ".join(['"' + text + '"'] + values)
    counter = f"{scope.printf_counter}[0]"
    return (f"{word(rng, 'if')} ({counter} < {rng.randint(1, 3)}) {{\n"
            f"  {counter}++;\n  {word(rng, 'printf')}({args});\n}}")


def statement(scope, depth=2):
    rng = scope.rng
    roll = rng.random()
    if roll < 0.5 or depth <= 0:
        return assignment(scope)
    if roll < 0.7:
        return if_statement(scope, depth - 1)
    if roll < 0.9:
        return loop(scope, depth - 1)
    if roll < 0.95:
        return printf(scope)
    return body(scope, depth)
