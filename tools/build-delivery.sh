#!/usr/bin/env bash
# Builds the delivery in build-release/: zkvor, zkvor-gui and zkvor-setup in
# Release, nothing else, so that `cmake --install build-release --strip` and
# cpack find everything they install. The tests and benchmarks keep their own
# build (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZK_TESTS=OFF -DZK_BENCH=OFF -DZK_TOOLS=OFF >/dev/null
cmake --build build-release
