#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the program need; with --tests
# also the tools that only the tests use (independent readers of our files, a
# virtual display for screenshots). Idempotent: packages already present are
# skipped.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2
  libcups2-dev
  python3
)

test_packages=(
  xvfb xauth desktop-file-utils
  netpbm imagemagick ghostscript
  libreoffice-draw-nogui
)

if [ "${1:-}" = "--tests" ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
