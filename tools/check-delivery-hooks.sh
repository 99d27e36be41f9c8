#!/usr/bin/env bash
# The delivered programs carry no test hook: nm on the Release build of zkvor,
# zkvor-gui and zkvor-setup (build-release/, made by build-delivery.sh) must
# show none of them. Each program must show its own symbols, so that a
# stripped file cannot pass unseen.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-release}
hooks='SetFileFaultForTests|FileFaultHook|AskFileFault|InjectWriteFault|SetFileRecorderForTests|KeepStorageWhenFreed|SetExecutablePathForTests|SetWriteFaultForTests|UseBaselineLineFlushForTests|LineFlushIsWideForTests'
status=0
for program in zkvor zkvor-gui zkvor-setup; do
  file="$dir/$program"
  if [ ! -f "$file" ]; then
    echo "check-delivery-hooks: $file is missing" >&2
    status=1
    continue
  fi
  symbols=$(nm -C "$file" 2>/dev/null || true)
  if ! grep -q 'zk::' <<<"$symbols"; then
    echo "check-delivery-hooks: nm shows no symbols of the program in $file" >&2
    status=1
    continue
  fi
  if found=$(grep -E "$hooks" <<<"$symbols"); then
    echo "check-delivery-hooks: test hooks in $file:" >&2
    echo "$found" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "No test hooks in the delivered programs."
exit "$status"
