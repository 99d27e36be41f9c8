#!/usr/bin/env python3
"""Generates src/graphics/stroke_glyph_tables.inc, the stroke-font glyph tables.

Every glyph is described here as a few polylines in glyph units (36 units = one
character size; y = 0 is the baseline), then encoded four bytes a segment:
x as code - 65 and y as code - 60. Run from the repository root:

    python3 tools/make_stroke_glyphs.py            # writes the .inc
    python3 tools/make_stroke_glyphs.py --check    # exits 1 when the .inc is stale

Layout rules kept by every glyph (the checks at the end enforce them):
  capitals and digits: y 0..36 within x 0..28; lower case: x-height 22,
  ascenders 36, descenders -10; accents: y 26..38 (the high form is 14 higher);
  tall delimiters: y -36..72. Roman i and j keep their dots at or below 24 so
  that a low accent clears them.
"""

import math
import sys
from pathlib import Path

MAX_GLYPH_BYTES = 127

# ---------------------------------------------------------------- vocabulary


def oval(cx, cy, rx, ry, a0, a1, n, e=2.0):
    """n segments of equal length on a superellipse arc from angle a0 to a1
    (degrees). e = 2 is an ellipse; a little more gives fuller bowls."""
    dense = []
    steps = 720
    for i in range(steps + 1):
        t = math.radians(a0 + (a1 - a0) * i / steps)
        c, s = math.cos(t), math.sin(t)
        fc = math.copysign(abs(c) ** (2.0 / e), c)
        fs = math.copysign(abs(s) ** (2.0 / e), s)
        dense.append((cx + rx * fc, cy + ry * fs))
    lengths = [0.0]
    for (x1, y1), (x2, y2) in zip(dense, dense[1:]):
        lengths.append(lengths[-1] + math.hypot(x2 - x1, y2 - y1))
    pts, j = [], 0
    for i in range(n + 1):
        want = lengths[-1] * i / n
        while j < steps and lengths[j + 1] < want:
            j += 1
        if j >= steps:
            pts.append(dense[-1])
            continue
        span = lengths[j + 1] - lengths[j]
        f = 0.0 if span == 0 else (want - lengths[j]) / span
        (x1, y1), (x2, y2) = dense[j], dense[j + 1]
        pts.append((x1 + (x2 - x1) * f, y1 + (y2 - y1) * f))
    return pts


def ring(cx, cy, rx, ry, n, e=2.0, start=90):
    """A closed oval, starting at angle start, drawn anticlockwise."""
    return oval(cx, cy, rx, ry, start, start + 360, n, e)


def dot(x, y):
    """A full stop sized dot: a small closed square centred on (x, y), filled by
    its diagonal, so that it stays solid in the hairline fonts."""
    return [(x - 1, y - 1), (x + 1, y - 1), (x + 1, y + 1), (x - 1, y + 1), (x - 1, y - 1), (x + 1, y + 1)]


def mirror(strokes, axis=14):
    return [[(2 * axis - x, y) for x, y in s] for s in strokes]


def shift(strokes, dx=0, dy=0):
    return [[(x + dx, y + dy) for x, y in s] for s in strokes]


def scale(strokes, sx, sy, ox=0, oy=0):
    return [[(ox + (x - ox) * sx, oy + (y - oy) * sy) for x, y in s] for s in strokes]


def P(*parts):
    """One polyline from points and point lists."""
    pts = []
    for p in parts:
        if isinstance(p, list):
            pts.extend(p)
        else:
            pts.append(p)
    return pts


E = 2.25  # roundness of the bowls

# ---------------------------------------------------------------- Roman capitals

CAP = {}
CAP['A'] = [P((2, 0), (14, 36), (26, 0)), P((6, 12), (22, 12))]
CAP['B'] = [P((3, 18), (3, 36), (16, 36), oval(16, 27.5, 7.5, 8.5, 90, -90, 6), (3, 19)),
            P((16, 19), oval(16, 9.5, 9, 9.5, 90, -90, 6), (3, 0), (3, 18))]
CAP['C'] = [oval(14, 18, 12, 18, 42, 318, 18, E)]
CAP['D'] = [P((3, 0), (3, 36), (11, 36), oval(11, 18, 14, 18, 90, -90, 10, E), (3, 0))]
CAP['E'] = [P((24, 36), (3, 36), (3, 0), (24, 0)), P((3, 18), (18, 18))]
CAP['F'] = [P((24, 36), (3, 36), (3, 0)), P((3, 18), (18, 18))]
CAP['G'] = [P(oval(14, 18, 12, 18, 42, 350, 19, E), (26, 15), (26, 0)), P((26, 15), (16, 15))]
CAP['H'] = [P((3, 0), (3, 36)), P((25, 0), (25, 36)), P((3, 18), (25, 18))]
CAP['I'] = [P((14, 0), (14, 36)), P((8, 36), (20, 36)), P((8, 0), (20, 0))]
CAP['J'] = [P((12, 36), (23, 36)), P((22, 36), (22, 10), oval(13, 10, 9, 10, 0, -180, 7, E), (4, 12))]
CAP['K'] = [P((3, 0), (3, 36)), P((25, 36), (3, 12)), P((10, 20), (25, 0))]
CAP['L'] = [P((3, 36), (3, 0), (23, 0))]
CAP['M'] = [P((1, 0), (1, 36), (14, 6), (27, 36), (27, 0))]
CAP['N'] = [P((3, 0), (3, 36), (25, 0), (25, 36))]
CAP['O'] = [ring(14, 18, 12, 18, 24, E)]
CAP['P'] = [P((3, 0), (3, 36), (16, 36), oval(16, 26.5, 9, 9.5, 90, -90, 7), (3, 17))]
CAP['Q'] = [ring(14, 18, 12, 18, 24, E), P((16, 10), (27, 0))]  # the tail stays on the baseline
CAP['R'] = [P((3, 0), (3, 36), (16, 36), oval(16, 26.5, 9, 9.5, 90, -90, 7), (3, 17)), P((14, 17), (25, 0))]
S_POINTS = [(24, 31), (22, 34.5), (18, 36), (10, 36), (6, 34.5), (4, 32), (4, 27.5), (6, 24.5), (10, 22.5),
            (18, 19.5), (22, 17), (24.5, 14), (25, 9), (23.5, 4), (20, 1), (15, 0), (9, 0), (5, 1.5), (3, 5)]
CAP['S'] = [S_POINTS]
CAP['T'] = [P((1, 36), (27, 36)), P((14, 36), (14, 0))]
CAP['U'] = [P((3, 36), (3, 12), oval(14, 12, 11, 12, 180, 360, 8, E), (25, 36))]
CAP['V'] = [P((1, 36), (14, 0), (27, 36))]
CAP['W'] = [P((0, 36), (7, 0), (14, 26), (21, 0), (28, 36))]
CAP['X'] = [P((2, 0), (26, 36)), P((2, 36), (26, 0))]
CAP['Y'] = [P((1, 36), (14, 17), (27, 36)), P((14, 17), (14, 0))]
CAP['Z'] = [P((3, 36), (25, 36), (3, 0), (25, 0))]

# ---------------------------------------------------------------- Roman lower case

XH = 22  # x-height
LOW = {}
BOWL = dict(cx=14, cy=11, rx=10, ry=11)


def bowl(cx=14, cy=11, rx=10, ry=11, n=20, start=90):
    return ring(cx, cy, rx, ry, n, E, start)


LOW['a'] = [bowl(12.5, 11, 9.5, 11, 20, 0), P((22, 22), (22, 0))]
LOW['b'] = [P((4, 36), (4, 0)), bowl(14, 11, 10, 11, 20, 180)]
LOW['c'] = [oval(14, 11, 10, 11, 42, 318, 15, E)]
LOW['d'] = [P((24, 36), (24, 0)), bowl(14, 11, 10, 11, 20, 0)]
LOW['e'] = [P((4, 11), (24, 11), oval(14, 11, 10, 11, 0, 318, 17, E))]
LOW['f'] = [P((21, 34), (18, 36), (15, 36), (12, 34), (11, 30), (11, 0)), P((5, 22), (19, 22))]
LOW['g'] = [bowl(12.5, 11, 9.5, 11, 20, 0), P((22, 22), (22, -2), oval(13.5, -2, 8.5, 8, 0, -160, 6, E))]
LOW['h'] = [P((4, 36), (4, 0)), P((4, 13), oval(13.5, 13, 9.5, 9, 180, 0, 7, E), (23, 0))]
# i and j: a plain stem, so that i does not read as iota, and the dot as high
# as the low accents allow (22..24), well clear of the stem for the thick codes.
LOW['i'] = [P((14, 15), (14, 0)), dot(14, 23)]
LOW['j'] = [P((17, 15), (17, -5), (15, -9), (11, -10), (7, -9)), dot(17, 23)]
LOW['k'] = [P((4, 36), (4, 0)), P((21, 22), (4, 7)), P((10, 12), (23, 0))]
LOW['l'] = [P((9, 36), (14, 36), (14, 4), (16, 1), (20, 0))]
LOW['m'] = [P((2, 22), (2, 0)), P((2, 15), (5, 20), (9, 22), (12, 20), (14, 15), (14, 0)),
            P((14, 15), (16, 20), (20, 22), (24, 20), (26, 15), (26, 0))]
LOW['n'] = [P((4, 22), (4, 0)), P((4, 13), oval(13.5, 13, 9.5, 9, 180, 0, 7, E), (23, 0))]
LOW['o'] = [bowl()]
LOW['p'] = [P((4, 22), (4, -10)), bowl(14, 11, 10, 11, 20, 180)]
LOW['q'] = [P((24, 22), (24, -10)), bowl(14, 11, 10, 11, 20, 0)]
LOW['r'] = [P((6, 22), (6, 0)), P((6, 12), (9, 18), (13, 21), (17, 22), (21, 21))]
LOW['s'] = [[(22, 19), (20, 21), (16, 22), (11, 22), (7, 21), (5, 19), (5, 16), (7, 14), (11, 12.5),
              (17, 10.5), (21, 9), (23, 7), (23, 4), (21, 1.5), (17, 0), (11, 0), (7, 1), (4, 3.5)]]
LOW['t'] = [P((11, 30), (11, 4), (13, 1), (17, 0), (21, 1)), P((4, 22), (20, 22))]
LOW['u'] = [P((4, 22), (4, 9), oval(13.5, 9, 9.5, 9, 180, 360, 7, E), (23, 22)), P((23, 22), (23, 0))]
LOW['v'] = [P((3, 22), (14, 0), (25, 22))]
LOW['w'] = [P((1, 22), (7, 0), (14, 16), (21, 0), (27, 22))]
LOW['x'] = [P((3, 22), (25, 0)), P((3, 0), (25, 22))]
LOW['y'] = [P((3, 22), (14, 0)), P((25, 22), (10, -8), (8, -10), (5, -10))]
LOW['z'] = [P((4, 22), (24, 22), (4, 0), (24, 0))]

# ---------------------------------------------------------------- Greek
# Capitals that share their form with a Roman capital use the Roman glyph (the
# engine maps them); these are the ones of their own.

GCAP = {}
GCAP['D'] = [P((2, 0), (14, 36), (26, 0), (2, 0))]                              # Delta
GCAP['F'] = [P((14, 0), (14, 36)), P((9, 36), (19, 36)), P((9, 0), (19, 0)),
             ring(14, 18, 12, 10, 16, E)]                                         # Phi
GCAP['G'] = [P((4, 0), (4, 36), (25, 36), (25, 32))]                             # Gamma
GCAP['J'] = [P((14, 0), (14, 36)), P((9, 36), (19, 36)), P((9, 0), (19, 0)),
             P((1, 34), (3, 32), (3, 22), oval(14, 22, 11, 10, 180, 360, 8, E), (25, 32), (27, 34))]  # Psi
GCAP['L'] = [P((2, 0), (14, 36), (26, 0))]                                       # Lambda
GCAP['P'] = [P((3, 0), (3, 36), (25, 36), (25, 0))]                              # Pi
GCAP['Q'] = [P((2, 0), (10, 0), oval(14, 20, 12, 16, 250, -70, 15, E), (18, 0), (26, 0))]  # Omega
GCAP['S'] = [P((25, 32), (25, 36), (3, 36), (15, 18), (3, 0), (25, 0), (25, 4))]  # Sigma
GCAP['V'] = [ring(14, 18, 12, 18, 24, E), P((8, 18), (20, 18))]                  # Theta
GCAP['X'] = [P((3, 36), (25, 36)), P((7, 18), (21, 18)), P((3, 0), (25, 0))]     # Xi

# Capitals keyed by letters whose Greek form is a Roman capital.
GREEK_CAP_FROM_ROMAN = {'A': 'A', 'B': 'B', 'C': 'X', 'E': 'E', 'H': 'H', 'I': 'I', 'K': 'K',
                        'M': 'M', 'N': 'N', 'O': 'O', 'R': 'P', 'T': 'T', 'U': 'Y', 'W': 'Y',
                        'Y': 'Y', 'Z': 'Z'}

GLOW = {}
GLOW['a'] = [[(25, 22), (22, 12), (19, 5), (15, 1), (11, 0), (7, 1), (4, 4), (3, 9), (3, 13), (4, 18),
              (7, 21), (11, 22), (15, 21), (18, 17), (21, 9), (23, 3), (26, 0)]]      # alpha
GLOW['b'] = [P((4, -10), (4, 28), oval(11.5, 28.5, 7.5, 7.5, 180, -90, 8, E), (9, 21)),
             P((9, 21), (12, 21), oval(12, 10.5, 10, 10.5, 90, -90, 8, E), (9, 0), (4, 3))]    # beta
GLOW['c'] = [P((2, 22), (4, 22), (24, -10), (26, -10)), P((24, 22), (4, -10))]                 # chi
GLOW['d'] = [P((21, 34), (17, 36), (11, 36), (8, 34), (8, 31), (11, 27), oval(14, 10, 10, 10, 55, 415, 18, E))]   # delta
GLOW['e'] = [P(oval(14, 16.5, 8.5, 5.5, 40, 270, 7, E), oval(14.5, 5.5, 9.5, 5.5, 90, 320, 8, E)),
             P((14, 11), (20, 11))]                                                            # epsilon
GLOW['f'] = [P((14, 36), (14, -10)), ring(14, 11, 11, 11, 16, E)]                              # phi
GLOW['g'] = [P((1, 19), (4, 22), (7, 20), (14, 3)), P((25, 22), (14, 3), (11, -5), (14, -10),
             (17, -5), (14, 3))]                                                               # gamma
GLOW['h'] = [P((2, 20), (4, 22), (5, 20), (5, 0)),
             P((5, 13), oval(14, 13, 9, 9, 180, 0, 7, E), (23, -10))]                          # eta
GLOW['i'] = [P((12, 22), (12, 4), (14, 1), (18, 0), (21, 1))]                                  # iota
GLOW['j'] = [P((14, 36), (14, -10)), P((2, 22), (4, 20), (4, 12), oval(14, 12, 10, 11, 180, 360, 8, E),
             (24, 20), (26, 22))]                                                              # psi
GLOW['k'] = [P((5, 22), (5, 0)), P((22, 22), (19, 22), (5, 9)), P((10, 13), (23, 0))]         # kappa
GLOW['l'] = [P((3, 36), (7, 36), (24, 0)), P((14, 19), (3, 0))]                                # lambda
GLOW['m'] = [P((4, 22), (4, -10)), P((4, 9), oval(13, 9, 9, 9, 180, 360, 7, E), (22, 22)),
             P((22, 22), (22, 3), (24, 0), (26, 1))]                                           # mu
GLOW['n'] = [P((2, 20), (4, 22), (6, 20), (13, 0), (20, 11), (23, 18), (23, 22))]             # nu
GLOW['o'] = [bowl()]                                                                           # omicron
GLOW['p'] = [P((1, 19), (4, 22), (26, 22)), P((9, 22), (8, 0)), P((19, 22), (19, 4), (21, 0), (24, 0))]  # pi
GLOW['q'] = [P((8, 22), oval(9, 9, 6, 9, 110, 360, 8, E), (15, 12), (15, 9)),
             P((15, 9), oval(21, 9, 6, 9, 180, 430, 8, E), (20, 22))]                          # omega
GLOW['r'] = [ring(14, 11, 10, 11, 16, E, 180), P((4, 11), (4, -10))]                           # rho
GLOW['s'] = [P((26, 22), (14, 22), oval(13, 11, 10, 11, 90, 450, 16, E))]                      # sigma
GLOW['t'] = [P((2, 19), (4, 22), (25, 22)), P((14, 22), (14, 4), (16, 1), (20, 0), (23, 2))]   # tau
GLOW['u'] = [P((2, 20), (4, 22), (5, 20), (5, 9), oval(14, 9, 9, 9, 180, 360, 7, E), (23, 14),
             (22, 19), (20, 22))]                                                              # upsilon
GLOW['v'] = [ring(14, 18, 9, 18, 18, E), P((5, 18), (23, 18))]                                 # theta
GLOW['x'] = [P((9, 36), (22, 36)), P((21, 36), (13, 33), (9, 30), (10, 26), (15, 24), (19, 24)),
             P((19, 24), (11, 22), (6, 18), (5, 12), (8, 6), (14, 2), (20, 0), (21, -4), (18, -8),
             (15, -10))]                                                                       # xi
GLOW['z'] = [P((7, 36), (21, 36), (12, 28), (6, 18), (5, 10), (8, 4), (14, 1), (20, 0), (21, -4),
             (18, -8), (15, -10))]                                                             # zeta
GLOW['w'] = GLOW['u']
GLOW['y'] = GLOW['u']

# ---------------------------------------------------------------- printable characters

PRINT = {}
PRINT['0'] = [ring(14, 18, 10.5, 18, 24, E)]
PRINT['1'] = [P((8, 29), (15, 36), (15, 0))]
PRINT['2'] = [P(oval(14, 26, 10.5, 10, 160, -35, 9, E), (3, 0), (25, 0))]
PRINT['3'] = [P(oval(14, 27.5, 9.5, 8.5, 150, -90, 8, E), (12, 19)),
              P((14, 19), oval(14, 9.5, 11, 9.5, 90, -150, 9, E))]
PRINT['4'] = [P((20, 0), (20, 36), (2, 10), (26, 10))]
PRINT['5'] = [P((23, 36), (6, 36), oval(14, 11.5, 11, 11.5, 136, -140, 11, E))]
PRINT['6'] = [P((22, 33), (18, 36), (13, 36), (8, 33), (5, 27), (3, 18), (3, 11.5)),
              ring(14, 11.5, 11, 11.5, 16, E, 180)]
PRINT['7'] = [P((2, 36), (26, 36), (11, 0))]
PRINT['8'] = [ring(14, 27.5, 9, 8.5, 14, E, 270), ring(14, 9.5, 11, 9.5, 16, E, 90)]
PRINT['9'] = [ring(14, 24.5, 11, 11.5, 16, E, 0), P((25, 24.5), (25, 18), (23, 9), (19, 3), (15, 0),
              (10, 0), (6, 3))]
PRINT['!'] = [P((14, 36), (14, 10)), dot(14, 1)]
PRINT['"'] = [P((10, 36), (10, 27)), P((18, 36), (18, 27))]
PRINT['#'] = [P((10, 2), (10, 34)), P((18, 2), (18, 34)), P((3, 12), (25, 12)), P((3, 24), (25, 24))]
PRINT['$'] = [shift(scale([S_POINTS], 0.95, 0.78, 14, 0), 0, 4)[0],
              P((14, 36), (14, -2))]
PRINT['%'] = [P((3, 0), (25, 36)), ring(7, 29, 4.5, 6, 8), ring(21, 7, 4.5, 6, 8)]
PRINT['&'] = [P((25, 0), (10, 23), (8, 29), (10, 34), (14, 36), (18, 34), (19, 29), (16, 25), (5, 16),
                (3, 10), (4, 4), (8, 1), (13, 0), (18, 2), (22, 7), (25, 14))]
PRINT["'"] = [P((14, 36), (14, 27))]
PRINT['('] = [oval(26, 16, 18, 27.7, 120, 240, 10)]
PRINT[')'] = mirror(PRINT['('])
PRINT['*'] = [P((14, 33), (14, 15)), P((6, 28), (22, 20)), P((6, 20), (22, 28))]
PRINT['+'] = [P((14, 5), (14, 27)), P((3, 16), (25, 16))]
PRINT[','] = [dot(14, 1), P((15, 0), (12, -7))]
PRINT['-'] = [P((4, 16), (24, 16))]
PRINT['.'] = [dot(14, 1)]
PRINT['/'] = [P((4, -2), (24, 38))]
PRINT[':'] = [dot(14, 1), dot(14, 19)]
PRINT[';'] = [dot(14, 1), P((15, 0), (12, -7)), dot(14, 19)]
PRINT['<'] = [P((24, 29), (4, 16), (24, 3))]
PRINT['='] = [P((3, 10), (25, 10)), P((3, 22), (25, 22))]
PRINT['>'] = mirror(PRINT['<'])
PRINT['?'] = [P(oval(14, 27, 10, 9, 165, -45, 8, E), (14, 16), (14, 10)), dot(14, 1)]
PRINT['@'] = [ring(13, 15, 7, 9, 10, E, 0),
              P((20, 23), (20, 9), (22, 6), (25, 8), oval(14, 16, 13, 19, 0, 320, 14, E))]
PRINT['['] = [P((20, 40), (11, 40), (11, -8), (20, -8))]
PRINT['\\'] = [P((4, 38), (24, -2))]
PRINT[']'] = mirror(PRINT['['])
PRINT['^'] = [P((6, 26), (14, 36), (22, 26))]
PRINT['_'] = [P((0, -6), (32, -6))]
PRINT['`'] = [P((11, 36), (16, 28))]
PRINT['{'] = [P((20, 40), (16, 39), (14, 36), (14, 22), (12, 18), (8, 16), (12, 14), (14, 10), (14, -4),
                (16, -7), (20, -8))]
PRINT['|'] = [P((14, 40), (14, -8))]
PRINT['}'] = mirror(PRINT['{'])
PRINT['~'] = [P((3, 14), (6, 18), (10, 19), (18, 14), (22, 15), (25, 19))]

# ---------------------------------------------------------------- math symbols (after ^A)


def lemniscate(cx, cy, a, sy, n):
    pts = []
    for i in range(n + 1):
        t = 2 * math.pi * i / n
        d = 1 + math.sin(t) ** 2
        pts.append((cx + a * math.cos(t) / d, cy + sy * a * math.sin(t) * math.cos(t) / d))
    return pts


SYM = {}
SYM['D'] = [P((1, 36), (27, 36), (14, 0), (1, 36))]                       # nabla
SYM['F'] = [lemniscate(16, 14, 15, 1.6, 24)]                                                  # infinity
SYM['I'] = [P((24, 44), (21, 47), (18, 46), (16, 41), (12, -5), (10, -10), (7, -11), (4, -8))]  # integral
SYM['P'] = [P((6, 31), (10, 35), (15, 36), (20, 33), (23, 26), (23, 12)),
            ring(14, 10, 9, 10, 14, E, 0)]                                                     # partial
SYM['R'] = [P((0, 18), (4, 20), (11, 0), (20, 40), (36, 40))]                                 # root
SYM['S'] = [P((27, 34), (27, 42), (2, 42), (17, 15), (2, -12), (27, -12), (27, -4))]          # summation
SYM['T'] = [P((0, 0), (4, 2), (12, -36), (24, 72), (96, 72))]                                 # tall root

# ---------------------------------------------------------------- tall delimiters (after ^B)

DELIM = {}
DELIM['('] = [oval(31, 18, 21, 59.6, 115, 245, 14)]
DELIM[')'] = mirror(DELIM['('], 14)  # inside its own cell, as far from the text as ( is
DELIM['['] = [P((24, 72), (12, 72), (12, -36), (24, -36))]
DELIM[']'] = mirror(DELIM['['], 14)
DELIM['|'] = [P((14, 72), (14, -36))]

# ---------------------------------------------------------------- accents (after ^P), low form

ACC = {}
ACC["'"] = [P((12, 27), (18, 35))]                                                            # acute
ACC['.'] = [dot(14, 30)]                                                                      # dot
ACC['C'] = [P((8, 35), (14, 28), (20, 35))]                                                   # caron
ACC['E'] = [dot(9, 30), dot(19, 30)]                                                          # diaeresis
ACC['S'] = [P((14, 0), (14, -3), (18, -5), (18, -8), (15, -10), (10, -9))]                    # cedilla
ACC['^'] = [P((8, 28), (14, 35), (20, 28))]                                                   # circumflex
ACC['_'] = [P((7, 31), (21, 31))]                                                             # macron
ACC['`'] = [P((10, 35), (16, 27))]                                                            # grave
ACC['~'] = [P((6, 28), (9, 32), (12, 32), (16, 29), (19, 29), (22, 33))]                      # tilde
ACCENT_HIGH_SHIFT = 14
ACCENT_NO_SHIFT = {'S'}

# ---------------------------------------------------------------- encoding


def encode(name, strokes):
    """Glyph bytes of the strokes: consecutive rounded points as segments."""
    out = bytearray()
    for s in strokes:
        pts = [(round(x), round(y)) for x, y in s]
        if len(pts) == 1:
            pts = pts * 2
        for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
            if (x1, y1) == (x2, y2) and len(pts) > 2:
                continue  # rounding merged two points of a curve
            for v, bias in ((x1, 65), (y1, 60), (x2, 65), (y2, 60)):
                code = v + bias
                if not 0 < code < 256:
                    raise SystemExit(f'{name}: coordinate {v} out of the byte range')
                out.append(code)
    if len(out) > MAX_GLYPH_BYTES:
        raise SystemExit(f'{name}: {len(out) // 4} segments, more than fit in 127 characters')
    return bytes(out)


def extent(glyph):
    xs = [glyph[i] - 65 for i in range(0, len(glyph), 2)]
    ys = [glyph[i] - 60 for i in range(1, len(glyph), 2)]
    return min(xs), max(xs), min(ys), max(ys)


def check_box(name, glyph, x0, x1, y0, y1):
    ax0, ax1, ay0, ay1 = extent(glyph)
    if ax0 < x0 or ax1 > x1 or ay0 < y0 or ay1 > y1:
        raise SystemExit(f'{name}: extent x {ax0}..{ax1} y {ay0}..{ay1} leaves {x0}..{x1} x {y0}..{y1}')


def build():
    t = {}
    t['roman_upper'] = [encode(f'Roman {c}', CAP[c]) for c in map(chr, range(65, 91))]
    t['roman_lower'] = [encode(f'Roman {c}', LOW[c]) for c in map(chr, range(97, 123))]
    gu = []
    for c in map(chr, range(65, 91)):
        gu.append(encode(f'Greek {c}', GCAP[c]) if c in GCAP else
                  t['roman_upper'][ord(GREEK_CAP_FROM_ROMAN[c]) - 65])
    t['greek_upper'] = gu
    t['greek_lower'] = [encode(f'Greek {c}', GLOW[c]) for c in map(chr, range(97, 123))]
    pr = []
    for code in range(32, 127):
        c = chr(code)
        pr.append(encode(f'printable {c!r}', PRINT[c]) if c in PRINT else b'')
    t['printable'] = pr
    t['symbols'] = {k: encode(f'symbol {k}', v) for k, v in SYM.items()}
    t['delimiters'] = {k: encode(f'delimiter {k}', v) for k, v in DELIM.items()}
    t['accents_low'] = {k: encode(f'accent {k!r}', v) for k, v in ACC.items()}
    t['accents_high'] = {k: encode(f'accent {k!r} high', v if k in ACCENT_NO_SHIFT else
                                   shift(v, 0, ACCENT_HIGH_SHIFT)) for k, v in ACC.items()}

    # Layout rules.
    for c, g in zip(map(chr, range(65, 91)), t['roman_upper']):
        check_box(f'Roman {c}', g, 0, 28, 0, 36)
    for c, g in zip(map(chr, range(97, 123)), t['roman_lower']):
        check_box(f'Roman {c}', g, 0, 28, -10, 36)
    for c, g in zip(map(chr, range(97, 123)), t['greek_lower']):
        check_box(f'Greek {c}', g, 0, 28, -10, 36)
    for c, g in zip(map(chr, range(65, 91)), t['greek_upper']):
        check_box(f'Greek {c}', g, 0, 28, 0, 36)
    for d in '0123456789':
        check_box(f'digit {d}', t['printable'][ord(d) - 32], 0, 28, 0, 36)
    for k in 'ij':
        g = t['roman_lower'][ord(k) - 97]
        if extent(g)[3] > 24:
            raise SystemExit(f'Roman {k}: its dot rises above 24, into the low accents')
    for k, g in t['delimiters'].items():
        x0, x1, y0, y1 = extent(g)
        if x0 < 0 or x1 > 36:
            raise SystemExit(f'delimiter {k}: x {x0}..{x1} leaves its cell')
        if (y0, y1) != (-36, 72):
            raise SystemExit(f'delimiter {k}: spans {y0}..{y1}, not -36..72')
    for k, g in t['accents_low'].items():
        if k not in ACCENT_NO_SHIFT:
            check_box(f'accent {k!r}', g, 0, 28, 26, 38)
    return t


# ---------------------------------------------------------------- output


def literal(b):
    """A C++ string literal of the bytes: printable ones as they are, others octal."""
    s = []
    for v in b:
        ch = chr(v)
        if 32 <= v < 127 and ch not in '"\\?':
            s.append(ch)
        else:
            s.append(f'\\{v:03o}')
    return '"' + ''.join(s) + '"'


def emit(t):
    lines = ['// Generated by tools/make_stroke_glyphs.py; edit the shapes there, not here.',
             '// Each glyph: four bytes a segment, x = code - 65, y = code - 60.', '']

    def arr(name, items, labels):
        lines.append(f'constexpr std::string_view {name}[{len(items)}] = {{')
        for g, lab in zip(items, labels):
            lines.append(f'    {{{literal(g)}, {len(g)}}},  // {lab}')
        lines.append('};')
        lines.append('')

    def keyed(name, d):
        lines.append(f'constexpr KeyedGlyph {name}[{len(d)}] = {{')
        for k in sorted(d):
            g = d[k]
            kc = "'\\''" if k == "'" else ("'\\\\'" if k == '\\' else f"'{k}'")
            lines.append(f'    {{{kc}, {{{literal(g)}, {len(g)}}}}},')
        lines.append('};')
        lines.append('')

    up = [chr(c) for c in range(65, 91)]
    lo = [chr(c) for c in range(97, 123)]
    arr('kRomanUpper', t['roman_upper'], up)
    arr('kRomanLower', t['roman_lower'], lo)
    arr('kGreekUpper', t['greek_upper'], up)
    arr('kGreekLower', t['greek_lower'], lo)
    arr('kPrintable', t['printable'], [f'{c} {chr(c)!r}'.replace('\\', '/') for c in range(32, 127)])
    keyed('kMathSymbols', t['symbols'])
    keyed('kDelimiters', t['delimiters'])
    keyed('kAccentsLow', t['accents_low'])
    keyed('kAccentsHigh', t['accents_high'])
    return '\n'.join(lines)


def main():
    root = Path(__file__).resolve().parent.parent
    target = root / 'src' / 'graphics' / 'stroke_glyph_tables.inc'
    text = emit(build())
    if '--check' in sys.argv:
        old = target.read_text() if target.exists() else ''
        sys.exit(0 if old == text else 1)
    target.write_text(text)


if __name__ == '__main__':
    main()
