#!/usr/bin/env bash
# Fresh machine to the main job: install the packages, build, run the program on
# the demo script examples/Demo.ZKS (the GUI with a display, headless without).
# The files it writes are build/demo.DSF, .TXT, .WKS, .GRL and .GRD, in place
# of those of the run before. Also builds the delivery (build-release/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target zkvor
bash tools/build-delivery.sh
out="$PWD/build/demo"
files=("$out".DSF "$out".TXT "$out".WKS "$out".GRL "$out".GRD)
# A DSF is never created over an existing one, so the last run's files go first.
rm -f "${files[@]}"
status=0
./build/zkvor examples/Demo "$out" || status=$?
for f in "${files[@]}"; do
  [ -e "$f" ] && echo "wrote $f ($(stat -c %s "$f") bytes)"
done
exit "$status"
