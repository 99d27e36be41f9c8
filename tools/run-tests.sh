#!/usr/bin/env bash
# Fresh machine to green tests: install the packages, build, run every test,
# then follow the README's set-up in a fresh clone. ZK_SANITIZE=1 builds with
# address and undefined-behaviour sanitizers and runs only the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --tests
build=build
extra=()
if [ "${ZK_SANITIZE:-0}" = 1 ]; then
  build=build-asan
  extra+=(-DZK_SANITIZE=ON -DZK_BENCH=OFF)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}"
cmake --build "$build"
if [ "$build" = build ]; then bash tools/build-delivery.sh; fi
status=0
results="$PWD/$build/Testing/results.xml"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" \
  --test-output-size-passed 65536 --output-junit "$results") || status=$?

# ctest lists the skipped tests without their reasons: the reason is the
# message a test gave when it skipped (GTEST_SKIP, or a script's last line).
python3 - "$results" <<'PY' || status=1
import sys
import xml.etree.ElementTree as ET


def reason(output):
    lines = [l.rstrip() for l in output.splitlines()]
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):  # GTEST_SKIP: its message follows
            why = []
            for rest in lines[i + 1:]:
                if not rest or rest.startswith("[  SKIPPED ]"):
                    break
                why.append(rest)
            return " ".join(why) or "(no reason given)"
    for line in lines:
        for mark in ("[  SKIPPED ] ", "SKIPPED: "):
            if line.startswith(mark):
                return line[len(mark):]
    shown = [l for l in lines if l]
    return shown[-1] if shown else "(no reason given)"


try:
    cases = list(ET.parse(sys.argv[1]).getroot().iter("testcase"))
except (OSError, ET.ParseError):
    sys.exit(0)
skipped = [c for c in cases if c.get("status") == "notrun"]
silent = 0
if skipped:
    print("Why these tests were skipped:")
    for case in skipped:
        why = reason(case.findtext('system-out') or '')
        silent += why == "(no reason given)"
        print(f"  {case.get('name')}: {why}")
# A skip must say why, or nobody can tell what it did not check.
if silent:
    print(f"{silent} skipped test(s) gave no reason")
    sys.exit(1)
PY

if [ "$build" = build ]; then
  bash tests/setup/readme_setup.sh || status=1
fi
exit "$status"
