#!/usr/bin/env bash
# Fresh machine to green tests: install the packages, build, run every test.
# ZK_SANITIZE=1 builds with address and undefined-behaviour sanitizers.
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
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
