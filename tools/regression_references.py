#!/usr/bin/env python3
"""Prints the exact figures of the offset and scaled regression cases in
tests/data/regression_test.cpp (OffsetAndScaledRegressorsMatchExactReferences).

Each value is first rounded to single precision, as the worksheet stores it;
everything after that is rational arithmetic (square roots to 40 digits), so
the figures owe nothing to the program's own solve. Run from anywhere:

    python3 tools/regression_references.py
"""

import struct
from decimal import Decimal, getcontext
from fractions import Fraction as F

getcontext().prec = 40


def single(x):
    return F(struct.unpack("f", struct.pack("f", x))[0])


def decimal(q):
    return Decimal(q.numerator) / Decimal(q.denominator)


def root(q):
    return decimal(q).sqrt()


def solve(columns, y, constant):
    n = len(y)
    X = [([F(1)] if constant else []) + [c[i] for c in columns] for i in range(n)]
    p = len(X[0])
    A = [[sum(X[i][a] * X[i][b] for i in range(n)) for b in range(p)] for a in range(p)]
    C = [[F(int(a == b)) for b in range(p)] for a in range(p)]
    for i in range(p):  # Gauss-Jordan; exact, so any nonzero pivot serves
        r = next(r for r in range(i, p) if A[r][i] != 0)
        A[i], A[r], C[i], C[r] = A[r], A[i], C[r], C[i]
        pivot = A[i][i]
        A[i] = [v / pivot for v in A[i]]
        C[i] = [v / pivot for v in C[i]]
        for r in range(p):
            if r != i and A[r][i] != 0:
                f = A[r][i]
                A[r] = [u - f * v for u, v in zip(A[r], A[i])]
                C[r] = [u - f * v for u, v in zip(C[r], C[i])]
    xty = [sum(X[i][a] * y[i] for i in range(n)) for a in range(p)]
    coef = [sum(C[a][b] * xty[b] for b in range(p)) for a in range(p)]
    fit = [sum(coef[a] * X[i][a] for a in range(p)) for i in range(n)]
    mean = sum(y) / n
    sse = sum((f - v) ** 2 for f, v in zip(fit, y))
    sst = sum((mean - v) ** 2 for v in y)
    s2 = sse / (n - p)
    leverage = lambda i: sum(X[i][a] * C[a][b] * X[i][b] for a in range(p) for b in range(p))
    return dict(
        coef=[decimal(c) for c in coef],
        se=[root(s2 * C[k][k]) for k in range(p)],
        C=[[decimal(C[a][b]) for b in range(p)] for a in range(p)],
        r2=decimal((sst - sse) / sst),
        adjusted=decimal(1 - s2 / (sst / (n - 1))),
        s=root(s2),
        fit=[decimal(fit[0]), decimal(fit[n - 1])],
        half_width=[root((leverage(i) + 1) * s2) for i in (0, n - 1)],
    )


def cases():
    # y = 2 + 3 x + e over x = 1e5..1e5+9, x also in units 1e-6 and 1e6.
    y = [F(2 + 3 * (100000 + i) + (7 * i) % 5 - 2) for i in range(10)]
    for name, unit in (("offset 1e5", 1), ("offset 1e5 x 1e-6", 1e-6), ("offset 1e5 x 1e6", 1e6)):
        yield name, [[single((100000 + i) * unit) for i in range(10)]], y, True
    yield "julian days", [[single(2451545 + i) for i in range(100)]], \
        [single(10 + 0.5 * i + ((i * i) % 13) * 0.25) for i in range(100)], True
    years = range(1990, 2021)
    y = [single(50 + 3 * (t - 1990) - 0.125 * (t - 1990) ** 2 + (3 * t) % 7) for t in years]
    columns = [[single(t) for t in years], [single(float(t) * t) for t in years]]
    yield "years and squares", columns, y, True
    yield "years and squares, no constant", columns, y, False


def g(d):
    return "%.17g" % float(d)


def row(values):
    return "{" + ", ".join(g(v) for v in values) + "}"


for name, columns, y, constant in cases():
    r = solve(columns, y, constant)
    print('      {"%s",' % name)
    print("       %s," % row(r["coef"]))
    print("       %s," % row(r["se"]))
    print("       {%s}," % ", ".join(row(line) for line in r["C"]))
    print("       %s, %s, %s," % (g(r["r2"]), g(r["adjusted"]), g(r["s"])))
    print("       %s, %s}," % (row(r["fit"]), row(r["half_width"])))
