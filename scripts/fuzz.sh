#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) in build-fuzz and runs each
# for SECONDS seconds on a corpus seeded from examples/ and the end-to-end
# inputs. Usage: bash scripts/fuzz.sh SECONDS [target ...]
# (targets: options ptsolv quickscan clock textrec values; default all). Crashes, leaks,
# timeouts and out-of-memory inputs are kept in build-fuzz/artifacts/<target>/
# and make the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:?usage: fuzz.sh SECONDS [target ...]}"
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(options ptsolv quickscan clock textrec values)

bash scripts/deps.sh clang fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPTSCAN_FUZZ=ON -DPTSCAN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for t in "${targets[@]}"; do
  cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$t"
done
bash scripts/fuzz-corpus.sh build-fuzz/corpus

failed=()
for t in "${targets[@]}"; do
  art="build-fuzz/artifacts/$t"
  mkdir -p "$art"
  echo "== fuzz_$t for ${secs}s"
  # The corpus folder comes first: what the run learns is kept in it.
  if ! ./build-fuzz/"fuzz_$t" "$PWD/build-fuzz/corpus/$t" -max_total_time="$secs" \
      -timeout=10 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
      -artifact_prefix="$art/" 2>"build-fuzz/fuzz_$t.log"; then
    failed+=("$t")
    tail -n 60 "build-fuzz/fuzz_$t.log"
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+ +DONE" "build-fuzz/fuzz_$t.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in build-fuzz/artifacts/)"
  exit 1
fi
echo "fuzzing: no findings"
