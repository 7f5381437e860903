#!/usr/bin/env python3
"""generate_analyses.py - random analysis files for the differential check.

Usage: scripts/generate_analyses.py [--exact] N SEED OUTDIR

Writes N analyses, each in a directory of its own, OUTDIR/aNNNNN/aNNNNN.qvf,
with its data files and include files beside it.  The same N and SEED
always write the same files (each analysis draws from a generator seeded
with SEED and its number, so the first N of a larger set are the same too).

Together the analyses use the whole language: every declaration, statement,
operator, setting, plot and output request, arrays, loops with BREAK and
CONTINUE, compound assignments, ++ and --, ?:, the built-in functions,
PRINTF, RETURN, STOP, include files, inline data and data files, sweeps,
constraints and function minimization.  Most of them compile and fit (a model
from a small family with data drawn from it and starting values near the
true ones); about a fifth carry mistakes: syntax errors, undefined names,
settings out of range, errors in the data, and model programs that fail
while they run.  Every loop ends and every run is small (at most 40
observations, few sweep points), so that thousands of runs take minutes.
With --exact every analysis starts with "DERIVATIVES EXACT;", and is
otherwise drawn as without it, so that the runs with exact derivatives get
the same variety of models, programs and mistakes.
Standard library only.
"""

import os
import random
import sys

# The helpers live beside this script; no compiled copies of them are left in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from analysis_writer import data, expressions, mistakes, models, requests  # noqa: E402
from analysis_writer.analysis import Analysis  # noqa: E402
from analysis_writer.text import comment, word  # noqa: E402


def add_scratch(an, at_least=0):
    """Work variables, arrays and loop counters of the scratch statements."""
    rng = an.rng
    for _ in range(max(at_least, rng.choice([0, 0, 1, 2, 3, 4]))):
        an.add_scratch(None if rng.random() < 0.6 else round(rng.uniform(0, 5), 1))
    for _ in range(rng.choice([0, 0, 1, 1, 2])):
        dims = [rng.randint(2, 8)] if rng.random() < 0.7 else [rng.randint(2, 4), rng.randint(2, 5)]
        size = dims[0] * (dims[1] if len(dims) > 1 else 1)
        init = None if rng.random() < 0.5 else [round(rng.uniform(0, 9), 1) for _ in range(rng.randint(1, size))]
        an.add_array(dims, init, constant=rng.random() < 0.2 and init is not None)
    for _ in range(rng.choice([0, 1, 2, 3])):
        an.counters.append(an.names.fresh("loop"))
    if rng.random() < 0.12:
        an.printf_counter = an.add_array([1])


def scratch_statements(an, count):
    rng = an.rng
    if not an.scratch and not an.arrays:
        return []
    readable = ([p.name for p in an.params] + an.inputs + [n for n, _ in an.work]
                + [n for n, _ in an.constants] + ["Obs", "PI", "Predicted", "Residual"])
    scratch = [n for n, _ in an.scratch] or ["Predicted"]
    arrays = [(n, d) for n, d, _ in an.arrays if n != an.printf_counter]
    scope = expressions.Scope(rng, readable, scratch, arrays)
    scope.constant_arrays = [(n, d) for n, d, _ in an.constant_arrays]
    scope.loop_names = [c for c in an.counters if c not in an.model_counters]
    scope.printf_counter = an.printf_counter
    return [expressions.statement(scope) for _ in range(count)]


def observers(an):
    """Makes the values of the scratch statements visible: each array is summed into a
    work variable of its own, and one OUTPUT statement names those and the scratch and
    model work variables, so that a change in any of them reaches the listing or a file."""
    rng = an.rng
    statements = []
    for name, dims, _ in list(an.arrays):
        if name == an.printf_counter:
            continue
        cells = [(i,) for i in range(dims[0])] if len(dims) == 1 else \
            [(i, j) for i in range(dims[0]) for j in range(dims[1])]
        total = an.add_scratch()
        terms = [f"{k + 1} * {name}[{', '.join(str(c) for c in cell)}]" for k, cell in enumerate(cells[:8])]
        statements.append(f"{total} = {' + '.join(terms)};")
    names = [n for n, _ in an.scratch + an.work][:12]
    return statements, [f"{word(rng, 'output')} {', '.join(names)};"] if names else []


def regression(an):
    rng = an.rng
    family = rng.choice(models.REGRESSIONS)
    an.observed = an.add_input("dependent")
    model = family(an)
    an.model_inputs = list(model.inputs)
    weighted = an.weighted
    if weighted:
        yw, wt = weighted
        an.program_before.insert(0, f"{yw} = {word(rng, 'sqrt')}({wt}) * {an.observed};")
        an.dependent = yw
    else:
        an.dependent = an.observed
    if rng.random() < 0.1:
        an.add_input()             # declared, in the data, never used
    if rng.random() < 0.3:
        first = an.inputs.pop(0)   # the dependent variable need not be the first column
        an.inputs.insert(rng.randint(0, len(an.inputs)), first)
    count = rng.randint(len(an.params) + 2, 40 if rng.random() < 0.2 else 20)
    an.rows = data.draw_rows(an, model, count)


def merge(rng, first, second):
    """The two lists interleaved at random, each in its own order."""
    out, i, j = [], 0, 0
    while i < len(first) or j < len(second):
        if j >= len(second) or (i < len(first) and rng.random() < len(first) / (len(first) + len(second))):
            out.append(first[i])
            i += 1
        else:
            out.append(second[j])
            j += 1
    return out


def statements(an):
    """The statements of the analysis in file order, without the DATA statement;
    and the statements that may follow a DATA statement naming a file."""
    rng = an.rng
    plain = requests.plain_settings(an)
    named = requests.named_settings(an)
    if not an.minimization:
        named += requests.plots(an)
    named += requests.outputs(an) if not an.minimization or rng.random() < 0.1 else []
    if an.minimization and rng.random() < 0.05:
        named.append(f"{word(rng, 'plot')};")   # refused with a warning
    before = list(an.program_before)
    for s in scratch_statements(an, rng.choice([0, 1, 2, 3, 4, 6])):
        before.insert(rng.randint(0, len(before)), s)
    after = scratch_statements(an, rng.choice([0, 0, 1, 2]))
    if not an.minimization and rng.random() < 0.7:
        observed, named_output = observers(an)
        after += observed
        named += named_output
    program = before + [models.model_line(an)] + after + models.ending(an)

    declarations = an.declare_inputs() + an.declare_constants() + an.declare_params() + an.declare_doubles()
    if rng.random() < 0.5:
        rng.shuffle(declarations)
    cut = rng.randint(0, len(plain))
    head = plain[:cut]
    rng.shuffle(named)
    trailing = [] if rng.random() < 0.5 else named[len(named) // 2:]
    named = named[: len(named) - len(trailing)]
    body = merge(rng, program, merge(rng, plain[cut:], named))
    an.decl_end = len(head) + len(declarations)
    return head + declarations + body, trailing


def wrap_long(text, width=170):
    """Breaks lines longer than the reader takes at a blank outside strings: a long
    expression goes on over several lines."""
    out = []
    for line in text.split("\n"):
        while len(line) > width:
            quoted, cut = False, -1
            for k, c in enumerate(line[:width]):
                if c == '"':
                    quoted = not quoted
                elif c == " " and not quoted and k > 20:
                    cut = k
            if cut < 0:
                break
            out.append(line[:cut])
            line = "    " + line[cut + 1:]
        out.append(line)
    return "\n".join(out)


def decorate(an, lines):
    """Comments between statements, echo directives, a line longer than the reader's
    199 characters broken where only blanks are."""
    rng = an.rng
    out = []
    for line in lines:
        line = wrap_long(line)
        if rng.random() < 0.06:
            out.append(comment(rng))
        if rng.random() < 0.01:
            out.append(rng.choice(["// NOECHO", "// ZOBRIK"]))
        if rng.random() < 0.05:
            line = "\t" + line.replace("\n", "\n\t")
        if rng.random() < 0.04 and "\n" not in line and len(line) < 150:
            line = line + " " * (199 - len(line)) + " " + "; " * rng.randint(1, 3)
        elif rng.random() < 0.05 and "\n" not in line:
            line += "   // " + rng.choice(["note", "units?", "as before"])
        out.append(line)
    return out


def layout(an, stmts, trailing):
    """The files of the analysis: the text of the main file and its companions."""
    rng = an.rng
    lines = decorate(an, stmts)
    rows = [] if an.minimization else data.record_lines(an, an.rows, rng.choice([0, 0, 0, 1]))
    rows = data.heading_lines(an, an.data_skip) + rows
    mode = "none" if an.minimization else rng.choice(["inline", "inline", "file", "file", "include"])
    tail = []
    if mode == "inline":
        tail = [f"{word(rng, 'data')};"] + rows
        lines += trailing
    elif mode == "file":
        name = rng.choice([an.stem + ".dat", an.stem, an.stem + ".txt", "obs.csv"])
        stored = name if "." in name else name + ".dat"
        an.files[stored] = "\n".join(rows) + "\n"
        tail = [f"{word(rng, 'data')} \"{name}\";"] + trailing
    elif mode == "include":
        lines += trailing
        an.files[an.stem + "-data.inc"] = "\n".join([f"{word(rng, 'data')};"] + rows) + "\n"
        tail = [f"#include \"{an.stem}-data.inc\""]
    else:
        lines += trailing
    if rng.random() < 0.15 and len(lines) > 1:
        # A run of statements moved to an include file, now and then with one nested in it.
        i = rng.randint(0, len(lines) - 1)
        j = rng.randint(i + 1, min(len(lines), i + 6))
        inner = lines[i:j]
        include = f"{an.stem}-part.inc" if rng.random() < 0.7 else f"{an.stem}-part"
        stored = include if include.endswith(".inc") else include + ".qvf"
        if len(inner) > 2 and rng.random() < 0.3:
            an.files[an.stem + "-deeper.inc"] = "\n".join(inner[1:]) + "\n"
            inner = inner[:1] + [f'#include "{an.stem}-deeper.inc"']
        an.files[stored] = "\n".join(inner) + "\n"
        lines[i:j] = [f'#include "{include}"']
    return lines, tail


def write_analysis(index, seed, outdir, exact=False):
    rng = random.Random(f"{seed}:{index}")
    stem = f"a{index:05d}"
    an = Analysis(rng, stem)
    faulty = rng.random() < 0.22
    an.data_skip = rng.choice([0] * 8 + [1, 2, 3])
    if rng.random() < 0.08:
        models.minimization(an)
        an.data_skip = 0
    else:
        regression(an)
    an.model_counters = list(an.counters)
    add_scratch(an, 1 if faulty else 0)
    stmts, trailing = statements(an)
    if faulty:
        for _ in range(rng.choice([1, 1, 1, 2, 3])):
            mistakes.apply(an, stmts)
    lines, tail = layout(an, stmts, trailing)
    if faulty and rng.random() < 0.2:
        tail = mistakes.spoil_data(an, tail)
    heading = f"// {stem}: generated from seed {seed}" + (", with mistakes" if faulty else "")
    if exact:
        lines = ["DERIVATIVES EXACT;"] + lines
    text = "\n".join([heading] + lines + tail) + "\n"
    if faulty and rng.random() < 0.1:
        text = mistakes.mutate_text(rng, text)
    directory = os.path.join(outdir, stem)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, stem + ".qvf"), "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    for name, content in an.files.items():
        with open(os.path.join(directory, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(content)


def main(argv):
    exact = len(argv) > 1 and argv[1] == "--exact"
    if exact:
        argv = argv[:1] + argv[2:]
    if len(argv) != 4:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    count, seed, outdir = int(argv[1]), argv[2], argv[3]
    os.makedirs(outdir, exist_ok=True)
    for index in range(1, count + 1):
        write_analysis(index, seed, outdir, exact)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
