#!/usr/bin/env python3
# A graph script of zkvor against two plotting programs, side by side: each
# reads the same 3-column table of 12,399 rows and draws its two curves onto a
# 2400 x 3000 one-bit page (zkvor also saves the GRL); the programs run in
# turns and the median of the per-turn ratios is printed (targets: zkvor at
# most 0.25x gnuplot's time and 0.1x gracebat's). gnuplot-nox and grace are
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
#   python3 tools/compare_peers.py [Release build folder] [--pairs N] [--zkvor PROGRAM] [--no-settle]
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

SCRIPT = (
    "WWUSELIMS(-398,-398);\r\n"
    "WWFILEREADTXT('PEER',A);\r\n"
    "GWCURVENEWDEF(B,A,-398,12000);\r\n"
    "GWCURVENEWDEF(C,A,-398,12000);\r\n"
    "DWMAAF(1,1);\r\n"
    "DWMBAF(7.5,9.5);\r\n"
    "DWDRAWGRAPH;\r\n"
    "DWFILESAVE('PEER');\r\n"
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


def write_table(path):
    # The fields of zkvor's own TXT writer: a blank and a 13-character number.
    with open(path, "w", newline="") as f:
        for i in range(ROWS):
            t = i * 0.01
            values = (t, math.exp(-t / 60) * math.sin(t * 0.3), math.exp(-t / 60) * math.cos(t * 0.7))
            f.write("".join(" " + format(v, " .6E") for v in values) + "\r\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(here, "..", "build-release"),
                        help="the Release build whose delivery is measured (default: build-release)")
    parser.add_argument("--pairs", type=int, default=30)
    parser.add_argument("--zkvor", help="the program to measure instead of the delivered one")
    parser.add_argument("--no-settle", action="store_true",
                        help="start each run at once, with what the run before left unwritten")
    args = parser.parse_args()
    ensure_peers()

    with tempfile.TemporaryDirectory(prefix="zk_peers_") as work:
        zkvor = os.path.abspath(args.zkvor) if args.zkvor else whole_process.delivered_zkvor(args.build, work)
        print(f"zkvor: {zkvor}")
        write_table(os.path.join(work, "PEER.TXT"))
        with open(os.path.join(work, "PEER.ZKS"), "w", newline="") as f:
            f.write(SCRIPT)
        gnuplot = ("set terminal pbm monochrome size 2400,3000; set output 'PEER.pbm'; "
                   "plot 'PEER.TXT' using 1:2 with lines notitle, '' using 1:3 with lines notitle")
        programs = {
            "zkvor": {"argv": [zkvor, "PEER"], "cwd": work},
            "gnuplot": {"argv": [shutil.which("gnuplot"), "-e", gnuplot], "cwd": work},
            "gracebat": {"argv": [shutil.which("gracebat"), "-nxy", "PEER.TXT", "-hdevice", "PNM",
                                  "-fixed", "2400", "3000", "-pexec", 'device "PNM" op "format:pbm"',
                                  "-pexec", "view 0.1, 0.1, 0.9, 1.15", "-printfile", "PEER.pnm"],
                         "cwd": work},
        }
        results = whole_process.alternate(programs, args.pairs, whole_process.without_display(),
                                          settle=not args.no_settle)
        grl = os.path.getsize(os.path.join(work, "PEER.GRL"))
        start = "at once after the run before" if args.no_settle else "after a sync of the file system"
        print(f"{args.pairs} turns, medians, each run started {start}; zkvor's GRL {grl} bytes\n")
        ok = whole_process.report(results, [("zkvor", "gnuplot", 0.25, None), ("zkvor", "gracebat", 0.1, None)])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
