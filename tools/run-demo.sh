#!/usr/bin/env bash
# Fresh machine to the main job: install the packages, build, run the program on
# the demo script examples/Demo.ZKS (the GUI with a display, headless without).
# The files it writes go to build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target zkvor
out="$PWD/build/demo"
mkdir -p "$out"
rm -f "$out"/demo.*
status=0
./build/zkvor examples/Demo "$out" || status=$?
for f in "$out"/demo.*; do
  [ -e "$f" ] && echo "wrote $f ($(stat -c %s "$f") bytes)"
done
exit "$status"
