#!/usr/bin/env bash
# Builds ptscan (installing what building it needs when that is missing) and
# runs it on a copy of the example campaign in build/example-run/: program
# output, error messages, the two lists, the adapted clock file, the station
# report and the station chart. One line per step; the output of the package
# manager and of the build is kept in logs and shown when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
logs="$root/build/run-example-logs"
mkdir -p "$logs"

source scripts/step.sh

step "checking the build tools (installs cmake, g++ and make when missing)" "$logs/deps.log" \
  bash scripts/deps.sh program
# The tests are left out: the program alone needs nothing but a compiler.
step "configuring the build in build/" "$logs/configure.log" \
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPTSCAN_TESTS=OFF
echo "== building ptscan with $(nproc) jobs (the full output: $logs/build.log)"
set +e
cmake --build build -j"$(nproc)" --target ptscan 2>&1 | tee "$logs/build.log" |
  sed -un 's/^\[ *\([0-9]*%\)\] Building CXX object .*\/src\/\(.*\)\.o$/   \1 \2/p'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  cat "$logs/build.log"
  echo "run-example.sh: the build failed (output above, kept in $logs/build.log)" >&2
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
for f in PTSCAN.OUT PTSCAN.ERR BADSTA.LST OKSTA.LST BRDC343A.CLK STATIONS.CSV STATIONS.SVG; do
  case "$f" in
    PTSCAN.OUT) what="program output        " ;;
    PTSCAN.ERR) what="error messages        " ;;
    BADSTA.LST) what="rejected stations list" ;;
    OKSTA.LST) what="accepted stations list" ;;
    BRDC343A.CLK) what="adapted clock file    " ;;
    STATIONS.CSV) what="station report (CSV)  " ;;
    STATIONS.SVG) what="station chart (SVG)   " ;;
  esac
  if [ -f "$f" ]; then echo "$what : $run/$f"; else echo "$what : (not written)"; fi
done
echo
echo "---- $run/PTSCAN.OUT ----"
cat PTSCAN.OUT
exit "$status"
