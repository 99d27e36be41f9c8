#!/usr/bin/env python3
# Writes src/app/startup_order.ld, the linker script that puts the functions a
# headless start runs next to one another at the front of zkvor's code, so that
# a start maps a few pages of code instead of pages all over the program. Every
# page a start touches costs it a page fault, and the kernel maps the pages
# around a faulting one with it, so the start's code is best kept together.
#
# It runs the delivered program (the Release build in build-release/, from
# tools/build-delivery.sh, installed unstripped into a folder of its own with
# its companion files) under callgrind, without a script and with a short one,
# and lists every function of zkvor that ran. The names are the functions'
# sections (the build compiles with -ffunction-sections); a name the program no
# longer has matches nothing and costs nothing, so the file only needs writing
# again when the start's code has changed much.
#
#   python3 tools/startup_order.py [Release build folder]
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(ROOT, "src", "app", "startup_order.ld")

# What a simulation's start does: no script (the usage line), and a script of
# a few statements that touch no file.
SCRIPT = b"WWUSELIMS(1,100);\r\nDWMAAF(1,1);\r\nDWMBAF(7.5,9.5);\r\nEND\r\n"

HEADER = """\
/* The functions a headless start of zkvor runs, kept together at the front of
   its code. Written by tools/startup_order.py; do not edit by hand. */
SECTIONS
{
  .text.zk_startup :
  {
    /* The C run time's own start and end: _start, frame_dummy and the rest. */
    *crt1.o(.text .text.*)
    *crti.o(.text .text.*)
    *crtbeginS.o(.text .text.*)
"""
FOOTER = """\
  }
}
INSERT BEFORE .text;
"""


def functions_run(zkvor, folder, args):
    out = os.path.join(folder, "callgrind.out")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={out}", zkvor] + args,
                   cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Every function that ran, in the order the file names them; a name is
    # given once, where its number first appears (as a function or a call).
    names, order = {}, []
    with open(out) as f:
        for line in f:
            m = re.match(r"^(c?)fn=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if m:
                if m.group(3):
                    names[m.group(2)] = re.sub(r"'\d+$", "", m.group(3))
                if not m.group(1):
                    order.append(names.get(m.group(2), ""))
    return order


def own_functions(zkvor):
    listing = subprocess.run(["nm", "--defined-only", zkvor], check=True, capture_output=True, text=True).stdout
    return {parts[2] for parts in (line.split() for line in listing.splitlines())
            if len(parts) == 3 and parts[1] in "tTwW"}


def section_names(symbol):
    # A constructor or destructor is emitted once, under its base-object name.
    forms = [symbol]
    for a, b in (("C1E", "C2E"), ("C1I", "C2I"), ("D1E", "D2E"), ("D0E", "D2E")):
        if a in symbol and symbol.replace(a, b) not in forms:
            forms.append(symbol.replace(a, b))
    return forms


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-release"))
    if not os.path.exists(os.path.join(build, "zkvor")):
        sys.exit(f"no zkvor in {build}: build the delivery first (bash tools/build-delivery.sh)")
    with tempfile.TemporaryDirectory(prefix="zk_order_") as work:
        delivery = os.path.join(work, "delivery")
        subprocess.run(["cmake", "--install", build, "--prefix", delivery], check=True, stdout=subprocess.DEVNULL)
        zkvor = os.path.join(delivery, "zkvor")
        with open(os.path.join(delivery, "THREE.ZKS"), "wb") as f:
            f.write(SCRIPT)
        own = own_functions(zkvor)
        symbols = []
        for args in ([], ["THREE"]):
            for name in functions_run(zkvor, delivery, args):
                if name in own and name not in symbols:
                    symbols.append(name)
    lines = []
    for symbol in symbols:
        for form in section_names(symbol):
            lines.append(f"    *(.text.{form} .text.unlikely.{form} .text.startup.{form} .text.hot.{form})\n")
    with open(OUT, "w") as f:
        f.write(HEADER + "".join(lines) + FOOTER)
    print(f"{OUT}: {len(symbols)} functions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
