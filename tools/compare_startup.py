#!/usr/bin/env python3
# The start-up of a headless zkvor against a trivial C++ program, side by side:
# zkvor without a script (status 2) and with a script of three statements, each
# run in turn with the trivial program (built with g++ -O2, dynamically and
# statically linked), and the median of the per-turn ratios of wall time and
# page faults printed beside each program's own medians (targets: 1.5x and 2x).
#
# zkvor is the delivered program: the Release build (build-release/, made by
# tools/build-delivery.sh) installed stripped into a folder of its own.
#
#   python3 tools/compare_startup.py [Release build folder] [--pairs N] [--zkvor PROGRAM]
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process  # noqa: E402

# One line to standard error, as zkvor without a script writes one; written
# with stdio, since <iostream>'s stream and locale set-up would weigh on the
# trivial program itself.
TRIVIAL = r"""
#include <cstdio>
int main() {
  std::fputs("trivial\n", stderr);
  return 0;
}
"""

# Three statements that do real work and touch no file.
THREE = b"WWUSELIMS(1,100);\r\nDWMAAF(1,1);\r\nDWMBAF(7.5,9.5);\r\nEND\r\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(here, "..", "build-release"),
                        help="the Release build whose delivery is measured (default: build-release)")
    parser.add_argument("--pairs", type=int, default=30)
    parser.add_argument("--zkvor", help="the program to measure instead of the delivered one")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="zk_startup_") as work:
        zkvor = os.path.abspath(args.zkvor) if args.zkvor else whole_process.delivered_zkvor(args.build, work)
        print(f"zkvor: {zkvor}")
        trivial = os.path.join(work, "trivial")
        with open(trivial + ".cpp", "w") as f:
            f.write(TRIVIAL)
        subprocess.run(["g++", "-O2", "-o", trivial, trivial + ".cpp"], check=True)
        subprocess.run(["g++", "-O2", "-static", "-o", trivial + "-static", trivial + ".cpp"], check=True)
        with open(os.path.join(work, "THREE.ZKS"), "wb") as f:
            f.write(THREE)
        programs = {
            "trivial C++": {"argv": [trivial]},
            "trivial C++, static": {"argv": [trivial + "-static"]},
            "zkvor, no script": {"argv": [zkvor], "cwd": work, "expect": 2},
            "zkvor, three statements": {"argv": [zkvor, "THREE"], "cwd": work},
        }
        results = whole_process.alternate(programs, args.pairs, whole_process.without_display())
        print(f"{args.pairs} turns, medians\n")
        ok = whole_process.report(results, [("zkvor, no script", "trivial C++", 1.5, 2.0),
                                            ("zkvor, three statements", "trivial C++", 1.5, 2.0),
                                            ("zkvor, no script", "trivial C++, static", None, None),
                                            ("zkvor, three statements", "trivial C++, static", None, None)])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
