#!/usr/bin/env bash
# Makes the delivery with the install rules, installs it with zkvor-setup as a
# user would (no display), and starts the installed zkvor from the launcher's
# folder.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"
cmake --install "$build" --prefix "$work/delivery" >/dev/null
target="$work/Meine Programme/ZELKOP \$1"
mkdir -p "$work/Meine Programme"

expect() { # status command...
  local want="$1"; shift
  set +e; "$@" >"$work/out" 2>&1; local got=$?; set -e
  if [ "$got" != "$want" ]; then echo "expected status $want, got $got: $*"; cat "$work/out"; exit 1; fi
}
expect 2 "$work/delivery/zkvor-setup"
expect 2 "$work/delivery/zkvor-setup" --bogus
expect 0 "$work/delivery/zkvor-setup" --install --folder "$target" --launcher
grep -q "Finished" "$work/out"
[ -x "$target/zkvor" ] && [ -x "$target/zkvor-gui" ] && [ ! -e "$work/delivery/zkvor" ] && [ -e "$work/delivery/README.TXT" ]
desktop="$XDG_DATA_HOME/applications/zkvor.desktop"
[ -x "$desktop" ]
path="$(sed -n 's/^Path=//p' "$desktop")"
[ "$path" = "$target" ]
# The second run finds the program moved away: failure, nothing changed.
expect 1 "$work/delivery/zkvor-setup" --install --folder "$target"
grep -q "File missing or other problem" "$work/out"
# The installed program starts headless where the launcher starts it.
cd "$path"
expect 2 ./zkvor
echo "end to end: installed into $target"
