"""models.py - the models that the generated analyses fit: each writes its
model program into the analysis and says how to make observations of it
(the values of its independent variables and the true model value, from
which the data are drawn with noise).  The starting values lie near the
true ones, so that most fits converge; a few start far away."""

import math

from .text import number, ref, word


class Model:
    def __init__(self, inputs, value, spread=0.02):
        self.inputs = inputs      # name -> function(rng) drawing a value of that independent variable
        self.value = value        # function(dict of independents) -> the true model value
        self.spread = spread      # relative size of the noise


def start(rng, true, far=0.08):
    """A starting value: near the true one, or now and then far from it."""
    if rng.random() < far:
        value = round(true * rng.choice([0.2, 3, -1, 10]) + rng.choice([0, 1]), 3)
    else:
        value = round(true * (1 + rng.uniform(-0.3, 0.3)), rng.randint(1, 4))
    return value if value != 0 else 0.5


def f(rng, name):
    return word(rng, name)


def setup(an, *trues, role="parameter"):
    rng = an.rng
    return [an.add_param(t, start(rng, t), role) for t in trues]


def uniform(lo, hi, digits=2):
    return lambda rng: round(rng.uniform(lo, hi), digits)


def exp_decay(an):
    rng = an.rng
    x = an.add_input()
    a, k = setup(an, rng.uniform(5, 50), rng.uniform(0.05, 0.5))
    tv = {p.name: p.true for p in an.params}
    R = lambda n: ref(rng, n)
    if rng.random() < 0.4:
        e = an.add_work()
        an.program_before.append(f"{e} = -{R(k)} * {R(x)};")
        an.model_statement = f"{R(a)} * {f(rng, 'exp')}({e})"
    else:
        an.model_statement = f"{R(a)} * {f(rng, 'exp')}(-{R(k)} * {R(x)})"
    return Model({x: uniform(0, 20)}, lambda v: tv[a] * math.exp(-tv[k] * v[x]))


def rise(an):
    rng = an.rng
    x = an.add_input()
    b1, b2 = setup(an, rng.uniform(50, 300), rng.uniform(0.1, 1))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"{b1} * (1 - {f(rng, 'exp')}(-{b2} * {x}))"
    return Model({x: uniform(1, 10, 1)}, lambda v: tv[b1] * (1 - math.exp(-tv[b2] * v[x])))


def michaelis(an):
    rng = an.rng
    s = an.add_input()
    vmax, km = setup(an, rng.uniform(1, 200), rng.uniform(0.05, 5))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"{vmax} * {s} / ({km} + {s})"
    return Model({s: uniform(0.02, 10, 3)}, lambda v: tv[vmax] * v[s] / (tv[km] + v[s]))


def quadratic(an):
    rng = an.rng
    x = an.add_input()
    a, b, c = setup(an, rng.uniform(-5, 5), rng.uniform(-3, 3), rng.uniform(0.2, 2))
    tv = {p.name: p.true for p in an.params}
    form = rng.choice([f"{a} + {b} * {x} + {c} * {x}^2", f"{a} + {x} * ({b} + {c} * {x})",
                       f"{a} + {b}*{x} + {c}*{x}**2", f"{c} * {x} * {x} + {b} * {x} + {a}"])
    an.model_statement = form
    return Model({x: uniform(-3, 3)}, lambda v: tv[a] + tv[b] * v[x] + tv[c] * v[x] ** 2, 0.05)


def logistic(an):
    rng = an.rng
    t = an.add_input()
    K, r, t0 = setup(an, rng.uniform(10, 100), rng.uniform(0.5, 1.5), rng.uniform(3, 7))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"{K} / (1 + {f(rng, 'exp')}(-{r} * ({t} - {t0})))"
    return Model({t: uniform(0, 10, 1)}, lambda v: tv[K] / (1 + math.exp(-tv[r] * (v[t] - tv[t0]))))


def power(an):
    rng = an.rng
    x = an.add_input()
    a, b = setup(an, rng.uniform(1, 5), rng.uniform(0.3, 2))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"{a} * {x}^{b}" if rng.random() < 0.5 else f"{a} * {f(rng, 'exp')}({b} * {f(rng, 'ln')}({x}))"
    return Model({x: uniform(0.5, 10)}, lambda v: tv[a] * v[x] ** tv[b])


def decay_offset(an):
    rng = an.rng
    x = an.add_input()
    a, k, c = setup(an, rng.uniform(5, 50), rng.uniform(0.1, 0.5), rng.uniform(1, 10))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"{a} * {f(rng, 'exp')}(-{k} * {x}) + {c}"
    return Model({x: uniform(0, 20)}, lambda v: tv[a] * math.exp(-tv[k] * v[x]) + tv[c])


def two_inputs(an):
    rng = an.rng
    t, z = an.add_input(), an.add_input()
    a, k, b = setup(an, rng.uniform(20, 50), rng.uniform(0.05, 0.3), rng.uniform(0.5, 3))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"{a} * {f(rng, 'exp')}(-{k} * {t}) + {b} * {z}"
    return Model({t: uniform(0, 12, 1), z: uniform(0, 5, 1)},
                 lambda v: tv[a] * math.exp(-tv[k] * v[t]) + tv[b] * v[z])


def gaussian(an):
    rng = an.rng
    x = an.add_input()
    A, m, s = setup(an, rng.uniform(2, 20), rng.uniform(-2, 2), rng.uniform(0.5, 2))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = rng.choice([f"{A} * {f(rng, 'exp')}(-0.5 * (({x} - {m}) / {s})^2)",
                                     f"{A} * {f(rng, 'exp')}(-((({x} - {m}) / {s})^2) / 2)"])
    return Model({x: lambda rng: round(tv[m] + rng.uniform(-3, 3) * tv[s], 2)},
                 lambda v: tv[A] * math.exp(-((v[x] - tv[m]) / tv[s]) ** 2 / 2))


def damped_cosine(an):
    rng = an.rng
    an.radians = an.angle_fixed = True
    t = an.add_input()
    A, d = setup(an, rng.uniform(0.5, 2), rng.uniform(0.05, 0.2))
    true_w = rng.uniform(0.8, 2.5)
    w = an.add_param(true_w, round(true_w * rng.uniform(0.9, 1.1), 2))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"{A} * {f(rng, 'exp')}(-{d} * {t}) * {f(rng, 'cos')}({w} * {t})"
    return Model({t: uniform(0, 12, 1)}, lambda v: tv[A] * math.exp(-tv[d] * v[t]) * math.cos(tv[w] * v[t]), 0.01)


def sine_degrees(an):
    rng = an.rng
    an.radians, an.angle_fixed = False, True
    x = an.add_input()
    a, b = setup(an, rng.uniform(1, 5), rng.uniform(2, 6))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"{a} + {b} * {f(rng, 'sin')}({x})" if rng.random() < 0.5 \
        else f"{a} + {b} * {f(rng, 'cos')}({x} - 30)"
    shifted = an.model_statement.endswith("- 30)")
    fn = (lambda v: tv[a] + tv[b] * math.cos(math.radians(v[x] - 30))) if shifted \
        else (lambda v: tv[a] + tv[b] * math.sin(math.radians(v[x])))
    return Model({x: uniform(0, 360, 0)}, fn, 0.03)


def polynomial_loop(an):
    """A polynomial summed by a FOR loop over an array that holds the parameters."""
    rng = an.rng
    x = an.add_input()
    degree = rng.randint(1, 3)
    trues = [rng.uniform(-3, 3) for _ in range(degree + 1)]
    ps = setup(an, *trues)
    tv = {p.name: p.true for p in an.params}
    coef = an.add_array([degree + 1])
    acc, pw = an.add_work(), an.add_work()
    i = an.names.fresh("loop")
    an.counters.append(i)
    before = [f"{coef}[{n}] = {p};" for n, p in enumerate(ps)]
    before += [f"{acc} = 0;", f"{pw} = 1;",
               f"{word(rng, 'for')} ({i} = 0; {i} <= {degree}; {i}++) {{\n"
               f"  {acc} += {coef}[{i}] * {pw};\n  {pw} *= {x};\n}}"]
    an.program_before += before
    an.model_statement = acc
    return Model({x: uniform(-2, 2)}, lambda v: sum(tv[p] * v[x] ** n for n, p in enumerate(ps)), 0.05)


def broken_line(an):
    """Two straight pieces that meet at a fixed point, chosen by IF and ELSE."""
    rng = an.rng
    x = an.add_input()
    a, b, c = setup(an, rng.uniform(0, 5), rng.uniform(0.5, 2), rng.uniform(-2, -0.5))
    tv = {p.name: p.true for p in an.params}
    knee = an.add_constant(round(rng.uniform(3, 7), 1))
    x0 = dict(an.constants)[knee]
    if rng.random() < 0.4:
        # One FUNCTION statement in each branch, both for the same dependent variable.
        an.model_branches = (f"{word(rng, 'if')} ({x} < {knee}) ", f"{a} + {b} * {x}",
                             f"{word(rng, 'else')} ", f"{a} + {b} * {knee} + {c} * ({x} - {knee})")
        an.model_statement = f"{a} + {b} * {x}"
    else:
        m = an.add_work()
        an.program_before.append(
            f"{word(rng, 'if')} ({x} < {knee}) {m} = {a} + {b} * {x};\n"
            f"{word(rng, 'else')} {m} = {a} + {b} * {knee} + {c} * ({x} - {knee});")
        an.model_statement = m
    return Model({x: uniform(0, 10, 1)},
                 lambda v: tv[a] + tv[b] * v[x] if v[x] < x0 else tv[a] + tv[b] * x0 + tv[c] * (v[x] - x0), 0.03)


def doses(an):
    """Doses at fixed times, summed by a loop with a decision, as in a drug study."""
    rng = an.rng
    t = an.add_input()
    D, k = setup(an, rng.uniform(5, 15), rng.uniform(0.05, 0.2))
    tv = {p.name: p.true for p in an.params}
    times = [0, 24, 48][: rng.randint(2, 3)]
    constant_table = rng.random() < 0.5
    table = an.add_array([len(times)], times, constant=constant_table)
    total, i = an.add_work(), an.names.fresh("loop")
    an.counters.append(i)
    count = an.add_constant(len(times)) if rng.random() < 0.5 else str(len(times))
    an.program_before += [
        f"{total} = 0;",
        f"{word(rng, 'for')} ({i} = 0; {i} < {count}; {i}++) {{\n"
        f"  {word(rng, 'if')} ({t} >= {table}[{i}]) {total} += {f(rng, 'exp')}(-{k} * ({t} - {table}[{i}]));\n}}"]
    an.model_statement = f"{D} * {total}"
    value = lambda v: tv[D] * sum(math.exp(-tv[k] * (v[t] - s)) for s in times if v[t] >= s)
    return Model({t: uniform(1, 70, 0)}, value, 0.02)


def weighted(an):
    """Weights through a work variable as the dependent variable."""
    rng = an.rng
    x, wt = an.add_input(), an.add_input()
    a, b = setup(an, rng.uniform(-5, 5), rng.uniform(0.5, 3))
    tv = {p.name: p.true for p in an.params}
    yw = an.add_work(role="dependent")
    an.weighted = (yw, wt)
    an.model_statement = f"{f(rng, 'sqrt')}({wt}) * ({a} + {b} * {x})"
    return Model({x: uniform(0, 10, 1), wt: uniform(0.5, 4, 1)}, lambda v: tv[a] + tv[b] * v[x], 0.03)


def series(an):
    """A WHILE loop summing the series of exp(-k x): the model computed term by term."""
    rng = an.rng
    x = an.add_input()
    a, k = setup(an, rng.uniform(5, 20), rng.uniform(0.1, 0.4))
    tv = {p.name: p.true for p in an.params}
    term, s = an.add_work(), an.add_work()
    n = an.names.fresh("loop")
    an.counters.append(n)
    an.program_before += [
        f"{term} = 1; {s} = 1; {n} = 0;",
        f"{word(rng, 'while')} ({n} < 14) {{ {n}++; {term} *= -{k} * {x} / {n}; {s} += {term}; }}"]
    an.model_statement = f"{a} * {s}"
    return Model({x: uniform(0, 3, 2)}, lambda v: tv[a] * math.exp(-tv[k] * v[x]), 0.01)


def newton_root(an):
    """A DO loop of Newton steps for a square root, ended by a tolerance or a count."""
    rng = an.rng
    x = an.add_input()
    a, b = setup(an, rng.uniform(1, 5), rng.uniform(-2, 2))
    tv = {p.name: p.true for p in an.params}
    g, n = an.add_work(), an.names.fresh("loop")
    an.counters.append(n)
    an.program_before += [
        f"{g} = 1 + {x}; {n} = 0;",
        f"{word(rng, 'do')} {{\n  {g} = 0.5 * ({g} + {x} / {g});\n  {n}++;\n"
        f"  {word(rng, 'if')} ({n} > 60) {word(rng, 'break')};\n}} "
        f"{word(rng, 'while')} ({f(rng, 'abs')}({g} * {g} - {x}) > 1e-12)"]
    an.model_statement = f"{a} * {g} + {b}"
    return Model({x: uniform(0.5, 20, 2)}, lambda v: tv[a] * math.sqrt(v[x]) + tv[b], 0.02)


def rational(an):
    rng = an.rng
    x = an.add_input()
    a, b, c = setup(an, rng.uniform(1, 5), rng.uniform(0.5, 3), rng.uniform(0.1, 1))
    tv = {p.name: p.true for p in an.params}
    an.model_statement = f"({a} + {b} * {x}) / (1 + {c} * {x})"
    return Model({x: uniform(0, 5)}, lambda v: (tv[a] + tv[b] * v[x]) / (1 + tv[c] * v[x]), 0.02)


def work_variable_only(an):
    """A model that reads its input only through a work variable: PLOT turns into SPLOT."""
    rng = an.rng
    x = an.add_input()
    a, b = setup(an, rng.uniform(20, 50), rng.uniform(0.05, 0.2))
    tv = {p.name: p.true for p in an.params}
    w = an.add_work()
    an.program_before.append(f"{w} = 2 * {x};")
    an.model_statement = f"{a} * {f(rng, 'exp')}(-{b} * {w})"
    return Model({x: uniform(1, 12, 0)}, lambda v: tv[a] * math.exp(-tv[b] * 2 * v[x]), 0.03)


REGRESSIONS = [exp_decay, rise, michaelis, quadratic, logistic, power, decay_offset, two_inputs,
               gaussian, damped_cosine, sine_degrees, polynomial_loop, broken_line, doses, weighted,
               series, newton_root, rational, work_variable_only]


# Function minimization: no data; the model value is the function minimized.
def minimization(an):
    rng = an.rng
    an.minimization = True
    kind = rng.randrange(5)
    if kind == 0:
        x1 = an.add_param(1, round(rng.uniform(-1.5, 0), 2))
        x2 = an.add_param(1, round(rng.uniform(0, 1.5), 2))
        lift = number(rng, rng.choice([1, 2, 0.5]))
        an.model_statement = f"100 * ({x2} - {x1}^2)^2 + (1 - {x1})^2 + {lift}"
        an.iterations = rng.choice([None, 100, 200])
    elif kind == 1:
        p, q = an.add_param(3, round(rng.uniform(-5, 5), 1)), an.add_param(-1, round(rng.uniform(-5, 5), 1))
        an.model_statement = f"({p} - 3)^2 + ({q} + 1)^2 + {number(rng, rng.choice([1, 10, 0.25]))}"
    elif kind == 2:
        r = an.add_param(1.4, round(rng.uniform(0.5, 3), 1))
        an.model_statement = f"{r} * {r} - 2"
    elif kind == 3:
        an.radians = an.angle_fixed = True
        p = an.add_param(math.pi, round(rng.uniform(2, 4), 2))
        an.model_statement = f"{f(rng, 'cos')}({p}) + 2"
    else:
        ps = [an.add_param(0, round(rng.uniform(-2, 2), 2)) for _ in range(rng.randint(2, 4))]
        acc, i = an.add_work(), an.names.fresh("loop")
        target = an.add_array([len(ps)], [round(rng.uniform(0, 3), 1) for _ in ps], constant=True)
        holder = an.add_array([len(ps)])
        an.counters.append(i)
        an.program_before += [f"{holder}[{n}] = {p};" for n, p in enumerate(ps)]
        an.program_before += [f"{acc} = 1;",
                              f"{word(rng, 'for')} ({i} = 0; {i} < {len(ps)}; {i}++) "
                              f"{acc} += ({holder}[{i}] - {target}[{i}])^2;"]
        an.model_statement = acc
    return None


def model_line(an):
    """The FUNCTION statement itself, in one of its spellings."""
    rng = an.rng
    keyword = lambda: word(rng, "function" if rng.random() < 0.8 else "model")
    if an.dependent is None:
        return f"{keyword()} {an.model_statement};"
    if an.model_branches:
        when, first, otherwise, second = an.model_branches
        return (f"{when}{keyword()} {an.dependent} = {first};\n"
                f"{otherwise}{keyword()} {ref(rng, an.dependent)} = {second};")
    return f"{keyword()} {ref(rng, an.dependent)} = {an.model_statement};"


def ending(an):
    """Statements that may follow the FUNCTION statement and change nothing of the fit:
    RETURN with the same values, or STOP."""
    rng = an.rng
    roll = rng.random()
    if roll < 0.05 and an.dependent is not None:
        return [f"{word(rng, 'return')}({word(rng, 'predicted')}, {an.dependent});"]
    if roll < 0.08:
        return [f"{word(rng, 'if')} ({word(rng, 'obs')} > 0) {word(rng, 'stop')};"]
    if roll < 0.1:
        return [f"{word(rng, 'stop')};"]
    return []

