#!/usr/bin/env python3
"""Writes the data files of the large-data benchmarks, with an analysis file
for each.

  exponential  y = a*exp(-b*x) + c plus noise: 3 parameters, a=3, b=0.5, c=1,
               x evenly spread over [0, 10], noise normal with sd 0.05
  gaussians    y = h1*exp(-((x-m1)/w1)^2/2) + h2*exp(-((x-m2)/w2)^2/2) plus
               noise: 6 parameters, h1=2, m1=3, w1=0.8, h2=1.2, m2=6.5,
               w2=1.5, x evenly spread over [0, 10], noise sd 0.02

Each file holds two columns, x and y, in six decimals, one record a line,
and no heading.  The analysis file <model>-<N>.qvf beside <model>-<N>.dat
fits it from starting values near, but not at, the true ones.  The noise
comes from Python's own generator with a fixed seed, so the same N writes
the same file on every machine.

usage: bench/generate_data.py DIRECTORY [N ...]   (default N: 1e3 1e4 1e5 1e6 1e7)
"""
import math
import os
import random
import sys

MODELS = {
    "exponential": {
        "truth": lambda x: 3 * math.exp(-0.5 * x) + 1,
        "sd": 0.05,
        "parameters": "a = 2.5, b = 0.4, c = 0.8",
        "function": "y = a * exp(-b * x) + c",
    },
    "gaussians": {
        "truth": lambda x: 2 * math.exp(-((x - 3) / 0.8) ** 2 / 2) + 1.2 * math.exp(-((x - 6.5) / 1.5) ** 2 / 2),
        "sd": 0.02,
        "parameters": "h1 = 1.8, m1 = 2.8, w1 = 1, h2 = 1, m2 = 6.8, w2 = 1.2",
        "function": "y = h1 * exp(-(((x - m1) / w1)^2) / 2) + h2 * exp(-(((x - m2) / w2)^2) / 2)",
    },
}


def write_model(directory, name, n):
    model = MODELS[name]
    stem = f"{name}-{n}"
    rng = random.Random(f"{name}-{n}")
    truth, sd = model["truth"], model["sd"]
    with open(os.path.join(directory, stem + ".dat"), "w") as out:
        chunk = []
        for i in range(n):
            x = 10.0 * i / (n - 1)
            chunk.append("%.6f %.6f\n" % (x, truth(x) + rng.gauss(0.0, sd)))
            if len(chunk) == 100000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))
    with open(os.path.join(directory, stem + ".qvf"), "w") as out:
        out.write(f"TITLE \"{name}, {n} observations\";\n")
        out.write("VARIABLES x, y;\n")
        out.write(f"PARAMETERS {model['parameters']};\n")
        out.write(f"DATA \"{stem}.dat\";\n")
        out.write(f"FUNCTION {model['function']};\n")
    return stem


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    directory = sys.argv[1]
    sizes = [int(float(a)) for a in sys.argv[2:]] or [10**3, 10**4, 10**5, 10**6, 10**7]
    os.makedirs(directory, exist_ok=True)
    for n in sizes:
        if n < 2:
            sys.exit("N must be at least 2")
        for name in MODELS:
            print(write_model(directory, name, n))


if __name__ == "__main__":
    main()
