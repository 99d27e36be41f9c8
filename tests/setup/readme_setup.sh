#!/usr/bin/env bash
# The README's set-up as a new user follows it, in a fresh clone of this tree
# (with its uncommitted changes): the main job alone, the demo command twice,
# installing the delivery and packing it, then the unpacked zkvor-setup and the
# installed zkvor on a sample script. The delivered programs must be stripped
# and built in Release. Takes a full build; run by tools/run-tests.sh after
# ctest.
set -euo pipefail
source="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
start=$SECONDS

fail() { echo "README set-up: FAILED: $*"; [ -s "$work/out" ] && tail -n 20 "$work/out"; exit 1; }
step() { # name command...: runs it in the clone, output kept in $work/out
  echo "README set-up: $1"; shift
  (cd "$work/clone" && "$@") >"$work/out" 2>&1
}

# A checkout owned by another user is still ours to read.
git() { command git -c safe.directory='*' "$@"; }
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  git clone -q "$source" "$work/clone"
  if ! git -C "$source" diff --quiet HEAD; then
    git -C "$source" diff HEAD --binary | git -C "$work/clone" apply --whitespace=nowarn
  fi
  (cd "$source" && git ls-files -z --others --exclude-standard | tar --null -T - -cf -) | tar -C "$work/clone" -xf -
else
  # Not a git checkout (an unpacked archive): the tree without its builds.
  mkdir "$work/clone"
  tar -C "$source" --exclude='./build*' -cf - . | tar -C "$work/clone" -xf -
fi

# The commands as the README gives them (indented code lines).
readme_command() { # pattern
  local line
  line="$(grep -m1 -E "^    ($1)" "$work/clone/README.md" | sed -e 's/^    //' -e 's/[[:space:]]*#.*$//')" || true
  [ -n "$line" ] || fail "the README has no command matching $1"
  printf '%s' "$line"
}
main_job="$(readme_command 'bash tools/run-demo.sh')"
demo="$(readme_command '.*\./build/zkvor examples/Demo ')"
install="$(readme_command 'cmake --install ')"
pack="$(readme_command '.*cpack')"

step "$main_job" bash -c "$main_job" || fail "$main_job"
for run in first second; do
  step "the demo, $run run: $demo" bash -c "$demo" || fail "the demo's $run run"
done
mkdir "$work/empty"
set +e
(cd "$work/empty" && "$work/clone/build/zkvor" "$work/clone/examples/Demo") >"$work/out" 2>&1
status=$?
set -e
[ "$status" -ne 0 ] || fail "the demo without its argument ended with status 0"
grep -q "call it as: zkvor examples/Demo NAME" "$work/out" || fail "the demo without its argument says nothing of how to call it"
[ -z "$(ls -A "$work/empty")" ] && [ ! -e /demo.DSF ] || fail "the demo without its argument wrote files"

step "$install" bash -c "$install" || fail "$install"
step "$pack" bash -c "$pack" || fail "$pack"
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$work/clone/build-release/CMakeCache.txt" || fail "the delivery is not a Release build"
package="$(ls "$work/clone"/build-release/zelkop-*-Linux.tar.gz)"
echo "README set-up: $(basename "$package") is $(stat -c %s "$package") bytes"

mkdir "$work/unpacked"
tar -C "$work/unpacked" -xzf "$package"
delivery="$(ls -d "$work/unpacked"/zelkop-*)"
for dir in "$work/clone/build-release/delivery" "$delivery"; do
  for program in zkvor zkvor-gui zkvor-setup; do
    description="$(file -b "$dir/$program")"
    case "$description" in
      *", stripped"*) ;;
      *) fail "$dir/$program is not stripped: $description" ;;
    esac
  done
done
for f in "$delivery"/*; do
  grep -q "^  $(basename "$f") " "$delivery/README.TXT" || fail "README.TXT does not name $(basename "$f")"
done

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"
folder="$work/programs/ZELKOP"
mkdir -p "$work/programs"
echo "README set-up: zkvor-setup --install --folder DIR --launcher"
"$delivery/zkvor-setup" --install --folder "$folder" --launcher >"$work/out" 2>&1 || fail "zkvor-setup --install"
grep -q "^Finished$" "$work/out" || fail "zkvor-setup did not finish"
launcher="$XDG_DATA_HOME/applications/zkvor.desktop"
[ -x "$launcher" ] || fail "no launcher in $launcher"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$launcher" >"$work/out" 2>&1 || fail "the launcher does not validate"
  [ ! -s "$work/out" ] || fail "desktop-file-validate has remarks on the launcher"
fi

# The installed program from the launcher's folder, on a sample script: by
# name, and with ".ZKS" as tab completion gives it. The sample leaves its graph
# to be looked at: without windows the end names what it gives up, and says
# nothing else.
cd "$(sed -n 's/^Path=//p' "$launcher")"
for script in SinASQ SinASQ.ZKS; do
  echo "README set-up: the installed zkvor $script"
  ./zkvor "$script" >"$work/out" 2>&1 || fail "the installed zkvor $script"
  grep -q '^Script discarded unsaved data: the drawing$' "$work/out" ||
    fail "the installed zkvor $script did not name the drawing it gives up"
  ! grep -v '^Script discarded unsaved data: ' "$work/out" || fail "the installed zkvor $script said something else"
done
echo "README set-up: passed in $((SECONDS - start)) s"
