"""mistakes.py - the errors a generated analysis may carry: in its text
(syntax, names, declarations, settings, plot and output requests, limits),
in its data, and in a model program that fails while it runs.  Each
mistake changes or adds statements of an analysis already written; what
QARTO makes of it (which message, on which line, whether it goes on) is for
the comparison to check, not for this file to know."""

from .text import word


def scratch_name(an):
    return an.scratch[0][0] if an.scratch else "Predicted"


def first_input(an):
    return an.model_inputs[0] if an.model_inputs else (an.inputs[0] if an.inputs else "Obs")


def column(an, name):
    if name in an.inputs and an.rows:
        return [r[an.inputs.index(name)] for r in an.rows]
    return [1.0]


def insert(an, stmts, text):
    at = an.rng.randint(min(an.decl_end, len(stmts)), len(stmts))
    stmts.insert(at, text)


def replace_somewhere(an, stmts, old, new):
    """Replaces one occurrence of `old` in a statement after the declarations; False if none has it."""
    rng = an.rng
    places = [i for i in range(len(stmts)) if old in stmts[i]]
    if not places:
        return False
    i = rng.choice(places)
    at = [k for k in range(len(stmts[i])) if stmts[i].startswith(old, k)]
    k = rng.choice(at)
    stmts[i] = stmts[i][:k] + new + stmts[i][k + len(old):]
    return True


def syntax(an, stmts):
    rng = an.rng
    s = scratch_name(an)
    x = first_input(an)
    choice = rng.randrange(16)
    if choice == 0 and replace_somewhere(an, stmts, ";", ""):
        return
    if choice == 1 and replace_somewhere(an, stmts, ")", ""):
        return
    if choice == 2 and replace_somewhere(an, stmts, "(", "(("):
        return
    texts = [f"}}", f"{{ {s} = 1;", f"{word(rng, 'else')} {s} = 1;", f"{word(rng, 'break')};",
             f"{word(rng, 'continue')};", "! a comment the old way", f"{s} = 2 @ 3;", f"{s} = `1;",
             f"{s} = 1 & 2;", f"{s} = 1 | 0;", f"{s} = 1.2.3;", f"{s} = 1e99999;",
             f"{word(rng, 'title')} \"no end;", f"{word(rng, 'title')} \"{'long ' * 25}\";",
             f"{s} = 1 {s} = 2;", f"{x} + 1 = 3;", f"{s} = ;", f"{s} = 2 * ;", f"{s} = - -{x};",
             f"{s} = {x} ? 1;", f"{s} = (1, 2);", f"{word(rng, 'while')} {s} < 1 {s}++;",
             f"{word(rng, 'for')} {s} = 0;", f"{word(rng, 'for')} ({s} = 0; {s} < 2; {s}++ {s} = 1;",
             f"{word(rng, 'do')} {s}++; {s} = 1;", f"{word(rng, 'grid')};", f"{s} = caf\u00e9;",
             f"{s} = 1 : 2;", f"{s} = \"text\";", f"{s} = [1];", f"{s} = 0x10;", f"{s} = 1 + \\ 2;"]
    insert(an, stmts, rng.choice(texts))


def lexical_fatal(an, stmts):
    """Mistakes that end the run while the file is read: exit status 1."""
    rng = an.rng
    choice = rng.randrange(4)
    if choice == 0:
        insert(an, stmts, "/* a comment that never ends")
    elif choice == 1:
        insert(an, stmts, f'#include "{an.stem}"')
    elif choice == 2:
        insert(an, stmts, '#include "nowhere.inc"')
    else:
        insert(an, stmts, "#include nowhere")


def names(an, stmts):
    rng = an.rng
    s = scratch_name(an)
    x = first_input(an)
    p = an.params[0].name if an.params else "nothing"
    arrays = [n for n, _, _ in an.arrays]
    texts = [f"{s} = undeclared + 1;", f"{x} = 1;", f"{p} = 2;", f"{p}++;", f"--{x};", f"{s} = ++3;",
             f"{s} = FROB(1);", f"{s} = {word(rng, 'exp')}(1, 2);", f"{s} = {word(rng, 'max')}(1);",
             f"{s} = SIN(\"x\");", f"{s} = {s}[1];", f"{s} = RANDOM(1);", "undeclared;",
             f"{s} = Obs[0];", f"{s} = PI(2);"]
    if arrays:
        a = rng.choice(arrays)
        texts += [f"{s} = {a};", f"{s} = {a}[0, 0, 0];", f"{s} = {a}[1;", f"{a} = 1;"]
    insert(an, stmts, rng.choice(texts))


def declarations(an, stmts):
    rng = an.rng
    x = first_input(an)
    p = an.params[0].name if an.params else "q"
    texts = [f"{word(rng, 'double')} {x};", f"{word(rng, 'parameters')} {p} = 2;",
             f"{word(rng, 'double')} Obs;", f"{word(rng, 'double')} predicted;",
             f"{word(rng, 'constant')} nothing;", f"{word(rng, 'double')} big[9000];",
             f"{word(rng, 'double')} none[0];", f"{word(rng, 'double')} three[3] = {{1, 2, 3, 4}};",
             f"{word(rng, 'double')} open[3] = {{1, 2;", f"{word(rng, 'double')} signs[2] = {{-1, 2}};",
             f"{word(rng, 'double')} half[2 = 1;", f"{word(rng, 'double')} dyn = {x};",
             f"{word(rng, 'parameters')} late = {p};", f"{word(rng, 'double')} 3x;",
             f"{word(rng, 'double')} neg[-2];", f"{word(rng, 'constant')} cc[2] = {{1, 2}}, dd = 4;",
             f"{word(rng, 'variables')} {word(rng, 'for')};", f"{word(rng, 'parameters')} unused9 = 3;",
             f"{word(rng, 'double')} grid2[2, 3, 4];"]
    insert(an, stmts, rng.choice(texts))


def model_statements(an, stmts):
    rng = an.rng
    p = an.params[0].name if an.params else "q"
    other = an.inputs[-1] if an.inputs else "y"
    texts = [f"{word(rng, 'function')} {p} = 1;", f"{word(rng, 'function')} {other} = 1 + {p};",
             f"{word(rng, 'function')} = 1;", f"{word(rng, 'function')} ;"]
    if rng.random() < 0.3:
        # No model at all.
        stmts[:] = [t for t in stmts if not t.lower().lstrip().startswith(("function", "model"))]
        return
    insert(an, stmts, rng.choice(texts))


def settings(an, stmts):
    rng = an.rng
    s = scratch_name(an)
    p = an.params[0].name if an.params else "q"
    texts = ["ITERATIONS 1;", "ITERATIONS 40000;", "ITERATIONS -5;", "ITERATIONS;", "TOLERANCE 1;",
             "TOLERANCE 1e-20;", "TOLERANCE -5;", "CONFIDENCE 20;", "CONFIDENCE 100;", "PRESOLUTION 200;",
             "PRESOLUTION;", "WIDTH x;", "DATASKIP 40000;", "DATASKIP -1;", "ANGLETYPE GRADS;",
             "ANGLETYPE 3;", "TITLE oops;", f"CONSTRAIN {s} = 0, 1;", f"CONSTRAIN {p} = 2, 1;", "CONSTRAIN;",
             f"CONSTRAIN {p} = {s}, 1;", f"SWEEP {p} = 1, 2, 0;", f"SWEEP {p} = 1, 2, -1;",
             f"SWEEP {s} = 1, 2, 1;", f"SWEEP {p} = 0, 1, 1e-7;", f"CORRELATE {p};",
             f"CORRELATE {s};", "COVARIANCE 3;", "NOECHO 1;", f"SWEEP {p} 1;"]
    if an.params:
        texts.append("\n".join(f"SWEEP {p} = 1, 1.5, 0.5;" for _ in range(6)))
    insert(an, stmts, " ".join(word(rng, w.lower()) if w.isalpha() and w.isupper() else w
                               for w in rng.choice(texts).split(" ")))


def plot_requests(an, stmts):
    rng = an.rng
    x = first_input(an)
    p = an.params[0].name if an.params else "q"
    dep = an.dependent or "y"
    texts = ["PLOT TITLE \"x\";", "PLOT TITLE = x;", "PLOT XLABEL;", "SPLOT XVAR;", f"SPLOT XVAR = {p};",
             "PLOT DOMAIN = 5, 1;", "PLOT DOMAIN = a, 2;", "PLOT DOMAIN 1, 2;", "RPLOT BLUE;",
             f"SPLOT XVAR = {x}, YVAR = {x};", f"SPLOT XVAR = {dep};", "PLOT 3;", "SPLOT;",
             f"SPLOT XVAR = nothing, YVAR = {dep};", "NPLOT YLABEL = 4;", "PLOT,;", f"PLOT XVAR = {dep};"]
    if len(an.inputs) > 2:
        texts.append("PLOT;")
    insert(an, stmts, rng.choice(texts))


def output_requests(an, stmts):
    rng = an.rng
    p = an.params[0].name if an.params else "q"
    x = first_input(an)
    many = ", ".join([x] * 31)
    texts = [f"OUTPUT {p};", "OUTPUT;", "OUTPUT TO x;", "OUTPUT TO;", "POUTPUT;", "POUTPUT est;",
             f"OUTPUT {many};", "OUTPUT 3;", f"OUTPUT $OBS, {x};", "OUTPUT TO \"/nonexistent/dir/x.out\" Obs;",
             "POUTPUT \"/nonexistent/dir/p\";", f"OUTPUT TO \"{an.stem}.out\";"]
    insert(an, stmts, rng.choice(texts))


def limits(an, stmts):
    rng = an.rng
    choice = rng.randrange(7)
    if choice == 0:
        insert(an, stmts, "VARIABLES " + ", ".join(f"v{n}" for n in range(26)) + ";")
    elif choice == 1:
        insert(an, stmts, "PARAMETERS " + ", ".join(f"p{n} = 1" for n in range(26)) + ";")
    elif choice == 2:
        insert(an, stmts, "DOUBLE " + ", ".join(f"w{n}" for n in range(28)) + ";")
    elif choice == 3:
        depth = rng.choice([28, 30, 31])
        text = "FOR (lp = 0; lp < 1; lp++) " * depth + "lp = 0;"
        insert(an, stmts, "DOUBLE lp;\n" + text)
    elif choice == 4:
        depth = rng.choice([250, 257, 300])
        insert(an, stmts, f"{scratch_name(an)} = " + "(" * depth + "1" + ")" * depth + ";")
    elif choice == 5:
        depth = rng.choice([1000, 1030])
        insert(an, stmts, "{" * depth + "}" * depth)
    else:
        insert(an, stmts, "CORRELATE " + ", ".join(["Obs", "Predicted"] * 13) + ";")


def run_time(an, stmts):
    """A model program that fails while it runs, at the start or later in the fit."""
    rng = an.rng
    s = scratch_name(an)
    x = first_input(an)
    values = sorted(column(an, x))
    middle = values[len(values) // 2]
    p = an.params[0].name if an.params else "1"
    arrays = [(n, d) for n, d, _ in an.arrays]
    texts = [f"{s} = LN({x} - {middle});", f"{s} = 1 / ({x} - {middle});", f"{s} = 5 % ({x} - {middle});",
             f"{s} = SQRT({x} - {values[-1] + 1});", f"{s} = LOG10(0 * {x});", f"{s} = LOG2(-1 - {x} * {x});",
             f"{s} = EXP({x} * 1000 + 600);", f"{s} = ACOS(2 + {x} * {x});", f"{s} = ASIN(-2 - {x} * {x});",
             f"{s} = GAMMA(0 * {x} - 1);", f"{s} = GAMMA(200 + 0 * {x});", f"{s} = GAMMAI(-10 + 0 * {x});",
             f"{s} = FAC(-1 + 0 * {x});", f"{s} = FAC(200 + 0 * {x});", f"{s} = GAMMALN(0 * {x});",
             f"{s} = COT(0 * {x});", f"{s} = CSC(0 * {x});", f"{s} = SEC(90 + 0 * {x});",
             f"{s} = TAN(PI / 2 + 0 * {x});", f"{s} = Y0(0 * {x});", f"{s} = Y1(-1 - {x} * {x});",
             f"{s} = YN(1, 0 * {x});", f"{s} = CHEBY(-1 + 0 * {x}, 0.5);", f"{s} = JN(1e6 + 0 * {x}, 1);",
             f"{s} = JN(0 * (0 - 1 - {x} * {x})^0.5, 1);",
             f"{s} = BETAI(2 + 0 * {x}, 1, 1);", f"{s} = BETAI(0.5 + 0 * {x}, -1, 1);",
             f"{s} = BETAI(0.5 + 0 * {x}, 1, -1);", f"{s} = EIC1(90 + 0 * {x});", f"{s} = EIC2(90 + 0 * {x});",
             f"{s} = EI1(90 + 0 * {x}, 30);", f"{s} = EI2(90 + 0 * {x}, 30);", f"{s} = SQRT({p} - 1e6);",
             f"{s} = LN({p});", f"{s} = 1 / ({p} - {p});", f"{s} /= 0 * {x};", f"{s} = 1 / (Obs - 3);",
             f"{word(rng, 'return')}();", f"{word(rng, 'printf')}(3);", f"{word(rng, 'printf')}();",
             f"{word(rng, 'printf')}(\"%g\"" + ", 1" * 31 + ");", f"{s} = ERF(1e300 * {x} * {x});",
             f"{s} = PAREA(-1e300 * {x});", f"{s} = EXP(501 + 0 * {x});", f"{word(rng, 'stop')};",
             f"{word(rng, 'if')} ({word(rng, 'obs')} == 2) {word(rng, 'stop')};",
             f"{word(rng, 'return')}(1);", f"{word(rng, 'return')}(Predicted, 0, 1);"]
    if arrays:
        a, dims = rng.choice(arrays)
        sub = ", ".join(["Obs + 100"] + ["0"] * (len(dims) - 1))
        texts += [f"{s} = {a}[{sub}];", f"{a}[{', '.join(['-1'] * len(dims))}] = 1;"]
    insert(an, stmts, rng.choice(texts))


def compile_time(an, stmts):
    rng = an.rng
    s = scratch_name(an)
    texts = ["LN(0)", "LOG(-1)", "LOG10(-1)", "LOG2(0)", "SQRT(-4)", "1 / 0", "5 % 0", "GAMMA(0)",
             "GAMMAI(-3)", "FAC(-1)", "FAC(200)", "SEC(90)", "CSC(0)", "COT(0)", "Y0(0)", "Y1(-1)",
             "YN(2, 0)", "GAMMALN(0)", "BETAI(2, 1, 1)", "ACOS(2)", "EXP(1000)", "TAN(90)", "CHEBY(-1, 2)",
             "EIC1(90)", "1e308 * 10", "-(1e308 * 10) + 1e308 * 10"]
    insert(an, stmts, f"{s} = {rng.choice(texts)};")


def unexecuted_model(an, stmts):
    """The FUNCTION statement inside a condition that is false for some observations."""
    rng = an.rng
    places = [i for i, t in enumerate(stmts) if t.lower().lstrip().startswith(("function", "model"))]
    if places:
        i = places[0]
        stmts[i] = f"{word(rng, 'if')} ({word(rng, 'obs')} > {rng.randint(1, 3)}) " + stmts[i]


def nan_model(an, stmts):
    """A model value that is not a number (or not finite) for every observation."""
    rng = an.rng
    x = first_input(an)
    places = [i for i, t in enumerate(stmts) if t.lower().lstrip().startswith(("function", "model"))]
    if not places or not stmts[places[0]].endswith(";"):
        return
    i = places[0]
    spoil = rng.choice([f" + 0 * (0 - 1 - {x} * {x})^0.5", f" + 1e308 * 1e308 * (1 + 0 * {x})",
                        f" - 1e308 * 1e308 * (1 + 0 * {x}) + 1e308 * 1e308"])
    stmts[i] = stmts[i][:-1] + spoil + ";"


KINDS = [(syntax, 6), (lexical_fatal, 1), (names, 4), (declarations, 3), (model_statements, 2),
         (settings, 4), (plot_requests, 3), (output_requests, 2), (limits, 2), (run_time, 8),
         (compile_time, 3), (unexecuted_model, 1), (nan_model, 1)]


def apply(an, stmts):
    kinds = [k for k, weight in KINDS for _ in range(weight)]
    an.rng.choice(kinds)(an, stmts)


def spoil_data(an, tail):
    """An error in the records: a short one, a bad character, two decimal points, a value too
    large, a record starting with a comma, too many or too few records, a missing file."""
    rng = an.rng
    width = max(1, len(an.inputs))
    bad = rng.choice([" ".join(["1"] * (width - 1)), " ".join(["1"] * (width - 1) + ["x2"]),
                      " ".join(["1.2.3"] * width), " ".join(["1e999"] * width), ", " + " ".join(["1"] * width),
                      " ".join(["1"] * (width - 1) + ["1:2:3:4.5.6"]), " ".join(["-"] * width),
                      " ".join(["1"] * (width - 1) + ["1e"]), " ".join(["\u00e91"] * width)])
    if an.files and any(t.lower().startswith("data \"") for t in tail) and rng.random() < 0.3:
        an.files.clear()                      # the data file is missing
        return tail
    if rng.random() < 0.1:
        return tail + ["1 " * width] * 2100   # more records than the limit
    if rng.random() < 0.1 and tail and tail[0].lower().startswith("data;"):
        return tail[:2]                       # too few observations
    for name in list(an.files):
        if not name.endswith(".qvf") and "part" not in name and "deeper" not in name:
            lines = an.files[name].split("\n")
            lines.insert(rng.randint(0, len(lines)), bad)
            an.files[name] = "\n".join(lines)
            return tail
    out = list(tail)
    out.insert(rng.randint(1, len(out)) if out else 0, bad)
    return out


def mutate_text(rng, text):
    """A small random change of the text: a character dropped, doubled or swapped."""
    if len(text) < 2:
        return text
    k = rng.randrange(len(text) - 1)
    roll = rng.random()
    if roll < 0.4:
        return text[:k] + text[k + 1:]
    if roll < 0.7:
        return text[:k] + text[k] + text[k:]
    return text[:k] + text[k + 1] + text[k] + text[k + 2:]
