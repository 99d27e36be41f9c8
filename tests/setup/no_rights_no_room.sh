#!/usr/bin/env bash
# zkvor-setup against a read-only folder and a full disk, each in a private
# mount namespace (so this works as root, where permissions prove nothing):
# status 1, the reason said, nothing installed and the delivery intact.
set -uo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME="$work/home"
mkdir -p "$HOME"
if ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIPPED: no private mount namespaces here"
  exit 77
fi
cmake --install "$build" --prefix "$work/delivery" >/dev/null || exit 1
setup="$work/delivery/zkvor-setup"
fail() { echo "FAILED: $*"; cat "$work/out" 2>/dev/null; exit 1; }

mkdir -p "$work/ro"
unshare -m --propagation private bash -c "
  mount --bind '$work/ro' '$work/ro' && mount -o remount,bind,ro '$work/ro' || exit 99
  '$setup' --install --folder '$work/ro/PGM' >'$work/out' 2>&1; echo \$? >'$work/status'"
[ "$(cat "$work/status")" = 1 ] || fail "read-only folder: status $(cat "$work/status")"
grep -q "cannot be written" "$work/out" || fail "read-only folder: no reason"
[ -z "$(ls -A "$work/ro")" ] || fail "read-only folder: something was left"
[ -x "$work/delivery/zkvor" ] || fail "read-only folder: the delivery lost zkvor"

mkdir -p "$work/small"
unshare -m --propagation private bash -c "
  mount -t tmpfs -o size=64k tmpfs '$work/small' || exit 99
  '$setup' --install --folder '$work/small/PGM' >'$work/out' 2>&1; echo \$? >'$work/status'
  ls -A '$work/small' >'$work/left'"
[ "$(cat "$work/status")" = 1 ] || fail "full disk: status $(cat "$work/status")"
grep -q "File missing or other problem" "$work/out" || fail "full disk: no failure message"
[ ! -s "$work/left" ] || fail "full disk: left $(cat "$work/left")"
[ -x "$work/delivery/zkvor" ] || fail "full disk: the delivery lost zkvor"
echo "read-only folder and full disk refused, nothing changed"
