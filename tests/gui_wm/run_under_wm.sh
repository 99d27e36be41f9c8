#!/usr/bin/env bash
# Runs the window-order tests on a virtual display of their own with openbox as
# the window manager. Exits 77 (skipped) and says why when either cannot start.
set -u
tests="$1"
shift

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (bash tools/install-deps.sh --tests)"
done

work=$(mktemp -d)
xvfb=""
wm=""
finish() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# A display of its own, well away from :0 and from each other run's.
display=""
for n in $(seq 93 160); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb" 2>/dev/null; then
    display=":$n"
    break
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=""
done
[ -n "$display" ] || skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log" 2>/dev/null | tr '\n' ' ')"
export DISPLAY="$display"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  skip "openbox did not start: $(tail -n 3 "$work/openbox.log" | tr '\n' ' ')"

QT_QPA_PLATFORM=xcb "$tests" "$@"
