#!/usr/bin/env python3
# The start-up of a headless zkvor against a trivial C++ program, side by side:
# zkvor without a script (status 2) and with a three-statement script, each
# run in turn with the trivial program, and the median of the per-turn ratios
# of wall time and page faults printed (targets: 1.5x and 2x).
#
#   python3 tools/compare_startup.py [build folder] [--pairs N]
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process  # noqa: E402

TRIVIAL = r"""
#include <cstdio>
#include <string>
int main(int argc, char** argv) {
  std::string first(argc > 1 ? argv[1] : "");
  return first.size() > 1000 ? std::puts(first.c_str()) : 0;
}
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(here, "..", "build"))
    parser.add_argument("--pairs", type=int, default=30)
    parser.add_argument("--zkvor", help="the program to measure (default: <build>/zkvor)")
    args = parser.parse_args()
    zkvor = os.path.abspath(args.zkvor or os.path.join(args.build, "zkvor"))

    with tempfile.TemporaryDirectory(prefix="zk_startup_") as work:
        trivial = os.path.join(work, "trivial")
        with open(trivial + ".cpp", "w") as f:
            f.write(TRIVIAL)
        subprocess.run(["c++", "-O2", "-o", trivial, trivial + ".cpp"], check=True)
        with open(os.path.join(work, "three.zks"), "wb") as f:
            f.write(b"{ one }\r\n(* two *)\r\nEND\r\n")
        env = whole_process.without_display()
        programs = {
            "trivial C++": {"argv": [trivial], "env": env},
            "zkvor, no script": {"argv": [zkvor], "env": env, "cwd": work, "expect": (2,)},
            "zkvor, three statements": {"argv": [zkvor, "three"], "env": env, "cwd": work},
        }
        results = whole_process.alternate(programs, args.pairs)
        print(f"{args.pairs} turns, medians\n")
        ok = whole_process.report(results, [("zkvor, no script", "trivial C++", 1.5, 2.0),
                                            ("zkvor, three statements", "trivial C++", 1.5, 2.0)])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
