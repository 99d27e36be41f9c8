#!/usr/bin/env python3
# A graph script of zkvor against two plotting programs, side by side, for two
# tables: each program reads the same 3-column table of 12,399 rows and draws
# its two curves onto a 2400 x 3000 one-bit page (zkvor also saves the GRL).
# The damped table is two damped waves in zkvor's own TXT fields, whose
# segments stay near one another; the steep table is the output of an
# oscillating simulation in a simulation's own number layout, two curves that
# swing across the page's height again and again, so that most segments are
# long and steep and the GRL is about half a megabyte. All six programs run in
# turns and, for each table, the median of the per-turn ratios is printed
# beside each program's own medians (targets: zkvor at most 0.25x gnuplot's
# time and 0.1x gracebat's, for both tables). gnuplot-nox and grace are
# installed when missing.
#
# zkvor is the delivered program: the Release build (build-release/, made by
# tools/build-delivery.sh) installed stripped into a folder of its own.
#
# Each run starts once the file system has written what the run before it
# left: zkvor's save syncs its file, and on a journalling file system that
# commit would otherwise also write the page the other program has just
# written (--no-settle measures so).
#
# --work FOLDER makes the tables and runs the programs there and keeps it (on
# another file system, or to time the same runs again with another timer).
#
#   python3 tools/compare_peers.py [Release build folder] [--pairs N] [--zkvor PROGRAM] [--no-settle] [--work FOLDER]
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process  # noqa: E402

ROWS = 12399  # rows -398..12000


def script(name):
    return (
        "WWUSELIMS(-398,-398);\r\n"
        f"WWFILEREADTXT('{name}',A);\r\n"
        "GWCURVENEWDEF(B,A,-398,12000);\r\n"
        "GWCURVENEWDEF(C,A,-398,12000);\r\n"
        "DWMAAF(1,1);\r\n"
        "DWMBAF(7.5,9.5);\r\n"
        "DWDRAWGRAPH;\r\n"
        f"DWFILESAVE('{name}');\r\n"
        "END\r\n"
    )


def ensure_peers():
    missing = [pkg for tool, pkg in (("gnuplot", "gnuplot-nox"), ("gracebat", "grace")) if not shutil.which(tool)]
    if not missing:
        return
    root = [] if os.geteuid() == 0 else ["sudo"]
    env = ["env", "DEBIAN_FRONTEND=noninteractive"]
    subprocess.run(root + env + ["apt-get", "update", "-qq"], check=True)
    subprocess.run(root + env + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing, check=True)


def write_damped_table(path):
    # The fields of zkvor's own TXT writer: a blank and a 13-character number.
    with open(path, "w", newline="") as f:
        for i in range(ROWS):
            t = i * 0.01
            values = (t, math.exp(-t / 60) * math.sin(t * 0.3), math.exp(-t / 60) * math.cos(t * 0.7))
            f.write("".join(" " + format(v, " .6E") for v in values) + "\r\n")


def write_steep_table(path):
    # Two oscillations of about 50 and 60 periods whose amplitudes beat slowly,
    # as a simulation prints them: the time, a tab and values of nine digits.
    with open(path, "w", newline="") as f:
        for i in range(ROWS):
            t = i * 0.01
            a = math.sin(t * 2.5) * (0.6 + 0.4 * math.cos(t * 0.05))
            b = math.cos(t * 3.1) * (0.5 + 0.5 * math.sin(t * 0.031))
            f.write(f"{t:.2f}\t{a: .8e}\t{b: .8e}\n")


TABLES = (("damped", "PEER", write_damped_table), ("steep", "STEEP", write_steep_table))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(here, "..", "build-release"),
                        help="the Release build whose delivery is measured (default: build-release)")
    parser.add_argument("--pairs", type=int, default=30)
    parser.add_argument("--zkvor", help="the program to measure instead of the delivered one")
    parser.add_argument("--no-settle", action="store_true",
                        help="start each run at once, with what the run before left unwritten")
    parser.add_argument("--work", help="the folder to make the tables and run in, kept afterwards")
    args = parser.parse_args()
    ensure_peers()

    with tempfile.TemporaryDirectory(prefix="zk_peers_") as scratch:
        work = os.path.abspath(args.work) if args.work else scratch
        os.makedirs(work, exist_ok=True)
        zkvor = os.path.abspath(args.zkvor) if args.zkvor else whole_process.delivered_zkvor(args.build, work)
        print(f"zkvor: {zkvor}")
        programs = {}
        for table, name, write in TABLES:
            write(os.path.join(work, name + ".TXT"))
            with open(os.path.join(work, name + ".ZKS"), "w", newline="") as f:
                f.write(script(name))
            gnuplot = (f"set terminal pbm monochrome size 2400,3000; set output '{name}.pbm'; "
                       f"plot '{name}.TXT' using 1:2 with lines notitle, '' using 1:3 with lines notitle")
            programs[f"zkvor {table}"] = {"argv": [zkvor, name], "cwd": work}
            programs[f"gnuplot {table}"] = {"argv": [shutil.which("gnuplot"), "-e", gnuplot], "cwd": work}
            programs[f"gracebat {table}"] = {
                "argv": [shutil.which("gracebat"), "-nxy", name + ".TXT", "-hdevice", "PNM",
                         "-fixed", "2400", "3000", "-pexec", 'device "PNM" op "format:pbm"',
                         "-pexec", "view 0.1, 0.1, 0.9, 1.15", "-printfile", name + ".pnm"],
                "cwd": work}
        results = whole_process.alternate(programs, args.pairs, whole_process.without_display(),
                                          settle=not args.no_settle)
        start = "at once after the run before" if args.no_settle else "after a sync of the file system"
        print(f"{args.pairs} turns of all six programs, medians, each run started {start}")
        ok = True
        for table, name, _ in TABLES:
            grl = os.path.getsize(os.path.join(work, name + ".GRL"))
            print(f"\nThe {table} table ({name}.TXT), zkvor's GRL {grl} bytes:\n")
            z, g, x = (f"{program} {table}" for program in ("zkvor", "gnuplot", "gracebat"))
            ok &= whole_process.report({p: results[p] for p in (z, g, x)},
                                       [(z, g, 0.25, None), (z, x, 0.1, None)])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
