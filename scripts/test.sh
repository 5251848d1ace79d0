#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs every test. Prints one
# line per step of the build and per test group (one test program), then a
# summary; the output of every failed test in full, and why a test was
# skipped. Everything else goes to logs in build/test-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

source scripts/step.sh

step "checking the build tools (installs what is missing)" "$logs/deps.log" bash scripts/deps.sh
step "configuring the build in build/" "$logs/configure.log" \
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPTSCAN_TESTS=ON
echo "== building with $jobs jobs (the full output: $logs/build.log)"
start=$SECONDS
# One line per target built, with the build's own progress figure.
set +e
cmake --build build -j"$jobs" 2>&1 | tee "$logs/build.log" |
  sed -un 's/^\[ *\([0-9]*%\)\] Built target \(.*\)/   \1 \2/p'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  # sed reads to the end, so a long log cannot end the script with a broken pipe
  grep -E -B2 -A12 'error|Error' "$logs/build.log" | sed -n 1,150p
  echo "test.sh: the build failed (the whole output is in $logs/build.log)" >&2
  exit 1
fi
echo "   built in $((SECONDS - start)) s"

echo "== running the tests, one line per test group"
groups=$(ctest --test-dir build --print-labels | sed -n 's/^  *//p' | grep '^test_' || true)
total=0
failedTotal=0
skippedTotal=0
failedGroups=()
for group in $groups; do
  log="$logs/$group.log"
  start=$SECONDS
  set +e
  ctest --test-dir build -L "^${group}\$" -j"$jobs" --output-on-failure --timeout 600 >"$log" 2>&1
  set -e
  # "100% tests passed, 0 tests failed out of 140"
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  n=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  failed=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  # Listed at the end as "	 69 - Suite.Name (Skipped)".
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  n=${n:-0}
  failed=${failed:-1}
  total=$((total + n))
  failedTotal=$((failedTotal + failed))
  skippedTotal=$((skippedTotal + skipped))
  line=$(printf '   %-14s %4d tests  %3d failed  %2d skipped  %4d s' "$group" "$n" "$failed" \
    "$skipped" $((SECONDS - start)))
  echo "$line"
  if [ "$failed" -ne 0 ]; then failedGroups+=("$group"); fi
  # Why each skipped test was skipped: the message GoogleTest gives with it.
  grep -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" |
    sed -E 's/^[[:space:]]+[0-9]+ - (.*) \(Skipped\)$/\1/' |
    while read -r name; do
      why=$("build/$group" --gtest_filter="$name" 2>&1 |
        sed -n '/Skipped$/,/^\[  SKIPPED \]/p' | sed '1d;$d' | tr '\n' ' ')
      echo "      skipped $name: ${why:-no reason given}"
    done || true
done

for group in "${failedGroups[@]+"${failedGroups[@]}"}"; do
  echo
  echo "==== failures of $group (the whole run: $logs/$group.log)"
  # From the line of a failed test up to the start of the next test.
  awk '/\*\*\*(Failed|Exception|Timeout)|\*\*\*Not Run/ { show = 1 }
       /^ +Start +[0-9]+:/ || /tests passed, / { show = 0 }
       show' "$logs/$group.log"
done

echo
if [ "$failedTotal" -eq 0 ] && [ "$total" -gt 0 ]; then
  echo "all $total tests passed ($skippedTotal skipped)"
else
  echo "$failedTotal of $total tests failed ($skippedTotal skipped)"
  exit 1
fi
