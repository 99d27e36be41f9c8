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

# A display of its own, well away from :0 and, by the process number, from
# other runs'.
display=""
first=$((93 + $$ % 40))
for n in $(seq "$first" 160) $(seq 93 "$((first - 1))"); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb=$!
  # Up when a client is served; ours only when its lock names our server
  # (another run may have won the race for the number).
  for _ in $(seq 100); do
    xprop -display ":$n" -root >/dev/null 2>&1 && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$xvfb" 2>/dev/null && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb" ] &&
    xprop -display ":$n" -root >/dev/null 2>&1; then
    display=":$n"
    break
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=""
done
[ -n "$display" ] || skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log" 2>/dev/null | tr '\n' ' ')"
export DISPLAY="$display"

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && kill -0 "$wm" 2>/dev/null; }
for _ in 1 2 3; do
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    wm_running && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  wm_running && break
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  wm=""
done
[ -n "$wm" ] || skip "openbox did not start: $(tail -n 3 "$work/openbox.log" | tr '\n' ' ')"

# Only read by sanitized builds.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp"
QT_QPA_PLATFORM=xcb "$tests" "$@"
