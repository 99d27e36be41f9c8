#!/usr/bin/env bash
# Fresh machine to the main job: install the packages, build, run the program on
# the demo script (the GUI with a display, headless without).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target zkvor
exec ./build/zkvor "$@"
