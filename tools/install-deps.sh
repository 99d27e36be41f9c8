#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the program need; with --tests
# also the tools that only the tests use (independent readers of our files, a
# virtual display for screenshots, git and file for the README's set-up in a
# fresh clone). Idempotent: packages already present are skipped.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-wayland libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2
  libcups2-dev
  python3
)

test_packages=(
  xvfb xauth desktop-file-utils
  openbox xdotool x11-utils
  netpbm imagemagick ghostscript
  libreoffice-draw-nogui libreoffice-calc-nogui
  git file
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

# sudo drops the environment, so DEBIAN_FRONTEND goes through env, or debconf
# would fall back to prompts.
run_as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Installing them needs root: run this as root, or install sudo first." >&2
    exit 1
  fi
  # Asks nothing: it fails at once for a user without a rule, and with "a
  # password is required" for one whose rule wants it (sudo asks below).
  if ! refusal="$(LC_ALL=C sudo -n -v 2>&1)"; then
    case "$refusal" in
      *"may not run sudo"* | *"not in the sudoers"*)
        echo "These packages are missing: ${missing[*]}" >&2
        echo "$(id -un) is not allowed to use sudo: run this as root." >&2
        exit 1 ;;
    esac
  fi
  run_as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
fi
# Said before sudo asks for a password, so that the question has a reason.
echo "Installing these Debian packages: ${missing[*]}"
"${run_as_root[@]}" apt-get update -qq
"${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
