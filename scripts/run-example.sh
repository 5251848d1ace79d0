#!/usr/bin/env bash
# Builds ptscan (installing what the build needs when it is missing) and runs
# it on a copy of the example campaign in build/example-run/, then tells where
# its results are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
log="$root/build/run-example-build.log"
mkdir -p build

echo "== checking the build tools (installs the missing ones; the first time this takes a while)"
bash scripts/deps.sh
echo "== configuring the build in build/"
if ! cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1; then
  cat "$log"
  echo "configuring failed (the output above is also in $log)" >&2
  exit 1
fi
echo "== building ptscan (about a minute the first time)"
if ! cmake --build build -j"$(nproc)" --target ptscan >>"$log" 2>&1; then
  cat "$log"
  echo "the build failed (the output above is also in $log)" >&2
  exit 1
fi

run="$root/build/example-run"
echo "== running ptscan on a copy of examples/ in $run"
rm -rf "$run"
mkdir -p "$run"
cp -r examples/. "$run/"
cd "$run"
set +e
"$root/build/ptscan" PTSCAN.INP
status=$?
set -e

echo
echo "exit status            : $status"
echo "program output         : $run/PTSCAN.OUT"
echo "error messages         : $run/PTSCAN.ERR"
for f in BADSTA.LST OKSTA.LST BRDC343A.CLK; do
  case "$f" in
    BADSTA.LST) what="rejected stations list" ;;
    OKSTA.LST) what="accepted stations list" ;;
    BRDC343A.CLK) what="adapted clock file    " ;;
  esac
  if [ -f "$f" ]; then echo "$what : $run/$f"; else echo "$what : (not written)"; fi
done
echo
echo "---- $run/PTSCAN.OUT ----"
cat PTSCAN.OUT
exit "$status"
