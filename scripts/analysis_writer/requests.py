"""requests.py - the settings, plot requests and output requests of a
generated analysis, in the valid forms the manual gives, each spelling
variant (optional "=" and ",", keyword case, number forms) drawn at random."""

from .text import number, signed, string, title_text, word, ref


def maybe_equal(rng):
    return " = " if rng.random() < 0.4 else " "


def maybe_comma(rng, following=0):
    """The comma between two constants may be left out, but not before a negative one:
    "1 -2" reads as a difference."""
    return ", " if following < 0 or rng.random() < 0.6 else " "


def plain_settings(an):
    """Settings that name nothing declared: they may stand anywhere."""
    rng = an.rng
    out = []
    if rng.random() < 0.5:
        out.append(f"{word(rng, 'title')} {string(rng, title_text(rng))};")
    if an.angle_fixed:
        if an.radians or rng.random() < 0.3:
            out.append(f"{word(rng, 'angletype')}{maybe_equal(rng)}{word(rng, 'radians' if an.radians else 'degrees')};")
    elif rng.random() < 0.3:
        an.radians = rng.random() < 0.5
        out.append(f"{word(rng, 'angletype')}{maybe_equal(rng)}{word(rng, 'radians' if an.radians else 'degrees')};")
    if rng.random() < 0.25:
        level = rng.choice([None, 95, 90, 99, 50, 99.999, 80.5, 68.27])
        out.append(f"{word(rng, 'confidence')};" if level is None
                   else f"{word(rng, 'confidence')}{maybe_equal(rng)}{number(rng, level)};")
    if rng.random() < 0.25:
        out.append(f"{word(rng, 'covariance')};")
    if rng.random() < 0.3:
        an.iterations = rng.choice([2, 3, 5, 8, 10, 20, 40, 60])
        out.append(f"{word(rng, rng.choice(['iterations', 'iteration']))}{maybe_equal(rng)}{number(rng, an.iterations)};")
    if rng.random() < 0.2:
        tolerance = rng.choice([1e-15, 1e-12, 1e-8, 1e-6, 1e-4, 0.1, 3.5e-11])
        out.append(f"{word(rng, 'tolerance')}{maybe_equal(rng)}{number(rng, tolerance)};")
    if rng.random() < 0.1:
        out.append(f"{word(rng, 'presolution')}{maybe_equal(rng)}{rng.choice([150, 300])};")
    if rng.random() < 0.1:
        out.append(f"{word(rng, 'width')}{maybe_equal(rng)}{number(rng, rng.choice([3, 6.5, 8, 10, 2.25]))};")
    if rng.random() < 0.08:
        out.append(f"{word(rng, 'noecho')};")
    if an.data_skip:
        out.append(f"{word(rng, 'dataskip')}{maybe_equal(rng)}{number(rng, an.data_skip)};")
    return out


def named_settings(an):
    """Settings that name parameters or variables: after the declarations."""
    rng = an.rng
    out = []
    free = list(an.params)
    rng.shuffle(free)
    if free and rng.random() < 0.2:
        for p in free[: rng.randint(1, min(2, len(free)))]:
            spread = abs(p.start - p.true) + abs(p.true) * rng.choice([0.5, 1, 3]) + 0.1
            low, high = min(p.start, p.true) - spread, max(p.start, p.true) + spread
            if rng.random() < 0.15:
                high = (p.start + p.true) / 2 + 1e-3   # a limit the estimate runs into
                low = min(low, high - 1)
            text = f"{word(rng, 'constrain')} {ref(rng, p.name)}{maybe_equal(rng)}{signed(rng, round(low, 4))}"
            text += f"{maybe_comma(rng, high)}{signed(rng, round(high, 4))};" if rng.random() < 0.9 \
                else f"{maybe_comma(rng, high)}2 * {signed(rng, round(high / 2, 4))};"
            out.append(text)
    if free and rng.random() < 0.15:
        for p in free[: rng.choice([1, 1, 2])]:
            points = rng.randint(2, 3)
            step = round(max(abs(p.start) * 0.2, 0.05), 3)
            first = round(p.start - step, 3)
            last = first + step * (points - 1)
            if rng.random() < 0.2:
                first, last, step = last, first, -step
            an.sweep_points *= points
            sep = maybe_comma(rng, min(last, step))
            out.append(f"{word(rng, 'sweep')} {ref(rng, p.name)}{maybe_equal(rng)}{signed(rng, first)}"
                       f"{sep}{signed(rng, round(last, 3))}{sep}{signed(rng, step)};")
    if not an.minimization and rng.random() < 0.2:
        names = an.inputs + [n for n, _ in an.work + an.scratch] + ["Predicted", "Residual", "Obs"]
        if rng.random() < 0.4:
            out.append(f"{word(rng, 'correlate')};")
        else:
            chosen = rng.sample(names, rng.randint(2, min(6, len(names))))
            out.append(f"{word(rng, 'correlate')} {maybe_comma(rng).join(ref(rng, n) for n in chosen)};")
    return out


def variables_for_plots(an):
    return an.inputs + [n for n, _ in an.work + an.scratch] + ["Predicted", "Residual", "Obs"]


def plot_options(an, kind):
    rng = an.rng
    opts = []
    lo = min((r[an.inputs.index(an.model_inputs[0])] for r in an.rows), default=0) if an.model_inputs else 0
    hi = max((r[an.inputs.index(an.model_inputs[0])] for r in an.rows), default=1) if an.model_inputs else 1
    if kind in ("PLOT", "SPLOT", "RPLOT") and rng.random() < 0.2:
        a = round(lo + (hi - lo) * rng.uniform(-0.2, 0.5), 2)
        b = round(a + (hi - lo) * rng.uniform(0.1, 1) + 0.5, 2)
        opts.append(f"{word(rng, 'domain')} = {signed(rng, a)}{maybe_comma(rng, b)}{signed(rng, b)}")
    if rng.random() < 0.2:
        opts.append(f"{word(rng, 'title')} = {string(rng, title_text(rng, rng.choice([20, 60, 99])))}")
    elif rng.random() < 0.1:
        opts.append(word(rng, "notitle"))
    for axis in ("xlabel", "ylabel"):
        if rng.random() < 0.15:
            opts.append(f"{word(rng, axis)} = {string(rng, title_text(rng, 40))}")
        elif rng.random() < 0.07:
            opts.append(word(rng, "no" + axis))
    if rng.random() < 0.15:
        opts.append(word(rng, rng.choice(["grid", "nogrid"])))
    if kind == "PLOT" and rng.random() < 0.3:
        opts.append(word(rng, "residual"))
    if rng.random() < 0.5:
        opts.append(word(rng, "nopause"))
    if rng.random() < 0.12:
        opts.append(word(rng, "print"))
    if an.iterations is not None and an.iterations <= 8 and an.sweep_points == 1 and rng.random() < 0.25:
        opts.append(word(rng, rng.choice(["iteration", "iterations"])))
        if rng.random() < 0.4:
            opts.append(word(rng, "values"))
    return opts


def variable_option(rng, option, name):
    return f"{word(rng, option)}{' = ' if rng.random() < 0.6 else ' '}{ref(rng, name)}"


def plots(an):
    rng = an.rng
    out = []
    for _ in range(rng.choice([0, 0, 1, 1, 1, 2, 3])):
        kind = rng.choice(["PLOT", "PLOT", "SPLOT", "SPLOT", "RPLOT", "NPLOT"])
        if kind == "PLOT" and len(an.model_inputs) > 1:
            kind = "SPLOT"
        opts = plot_options(an, kind)
        names = variables_for_plots(an)
        if kind == "SPLOT":
            x = rng.choice(names)
            y = rng.choice([n for n in names if n.lower() != x.lower()])
            if y == an.dependent and rng.random() < 0.3:
                opts.insert(0, variable_option(rng, "xvar", x))
            else:
                opts[0:0] = [variable_option(rng, "xvar", x), variable_option(rng, "yvar", y)]
            if rng.random() < 0.4:
                opts.append(variable_option(rng, "yvar2", rng.choice(names)))
                if rng.random() < 0.4:
                    opts.append(variable_option(rng, "xvar2", rng.choice(names)))
                for o in ("connect2", "nomark2"):
                    if rng.random() < 0.4:
                        opts.append(word(rng, o))
            for o in ("connect", "nomark"):
                if rng.random() < 0.3:
                    opts.append(word(rng, o))
        elif kind == "RPLOT" and rng.random() < 0.3:
            opts.insert(0, variable_option(rng, "xvar", rng.choice(names)))
        elif kind == "PLOT" and rng.random() < 0.15:
            work = [n for n, _ in an.work + an.scratch] or an.model_inputs
            opts.insert(0, variable_option(rng, "xvar", rng.choice(an.model_inputs + work)))
        if rng.random() < 0.3:
            rng.shuffle(opts)
        sep = ", " if rng.random() < 0.6 else " "
        out.append(f"{word(rng, kind.lower())}{' ' if opts else ''}{sep.join(opts)};")
    return out


def outputs(an):
    """OUTPUT and POUTPUT statements; sets an.special_outputs when $OBS and the like are used."""
    rng = an.rng
    out = []
    if rng.random() < 0.3:
        specials = ["$OBS", "$PREDICTED", "$RESIDUAL"]
        names = an.inputs + [n for n, _ in an.work + an.scratch] + ["Predicted", "Residual", "Obs"]
        if rng.random() < 0.7:
            an.special_outputs = True
            names += specials * 2
        for _ in range(rng.choice([1, 1, 1, 2])):
            items = [ref(rng, n) for n in rng.sample(names, rng.randint(1, min(8, len(names))))]
            to = ""
            if rng.random() < 0.6:
                to = f"{word(rng, 'to')} {string(rng, rng.choice([an.stem + '.out', an.stem, 'fitted.txt', 'RESULT']), False)} "
            out.append(f"{word(rng, 'output')} {to}{', '.join(items)};")
    if rng.random() < 0.2:
        target = rng.choice([an.stem, an.stem + ".est", "estimates", "P"])
        out.append(f"{word(rng, 'poutput')} {string(rng, target, False)};")
    return out
