#!/usr/bin/env bash
# Benchmarks ptscan on generated campaigns against the time that reading the
# same files takes. Builds in Release (installing what is missing), generates
# the corpora under bench/corpora/ unless they are there already for the same
# preset and seed, and prints per corpus the wall time and peak memory of
# ptscan, of `cat` of its input files to /dev/null (the floor) and of a plain
# read loop (read_floor, the floor without cat's buffer set-up per file), and
# the ratios. Times are from hyperfine with a warm file cache: median, min and
# max of the runs. Then the layout micro-benchmarks run briefly.
#
# Settings (environment): CORPORA ("small network worst"), SEED (1),
# RUNS (10), WARMUP (3), BUILD_DIR (build-bench), MICRO (1: run the
# micro-benchmarks, 0: skip them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

corpora=${CORPORA:-small network worst}
seed=${SEED:-1}
runs=${RUNS:-10}
warmup=${WARMUP:-3}
build=${BUILD_DIR:-build-bench}
micro=${MICRO:-1}

bash scripts/deps.sh bench
command -v python3 >/dev/null 2>&1 || {
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-minimal
}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPTSCAN_BENCH=ON >/dev/null
bench_targets=()
for src in bench/bench_*.cpp; do
  [ -e "$src" ] && bench_targets+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j"$(nproc)" --target ptscan gen_corpus read_floor "${bench_targets[@]}" \
  >/dev/null
ptscan="$root/$build/ptscan"
gen="$root/$build/gen_corpus"
floor="$root/$build/read_floor"

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

summary=()
for c in $corpora; do
  dir="bench/corpora/$c"
  id=$("$gen" --id "$c" "$seed")
  if [ "$(cat "$dir/CORPUS.ID" 2>/dev/null)" != "$id" ]; then
    echo "generating corpus $c (seed $seed) ..."
    rm -rf "$dir"
    "$gen" "$c" "$dir" "$seed"
  fi
  (
    cd "$dir"
    files=(PTSCAN.INP BRDC3430.CLK P[0-9][0-9][0-9][0-9]343.OUT)
    lines=$(cat "${files[@]}" | wc -l)
    bytes=$(cat "${files[@]}" | wc -c)
    echo
    echo "== corpus $c: ${#files[@]} input files, $lines lines, $((bytes / 1024 / 1024)) MiB"
    # hyperfine's advice on noisy runs goes to a log, shown only on failure.
    if ! hyperfine -N --style basic --warmup "$warmup" --runs "$runs" \
      --export-json "$results/$c.json" \
      -n ptscan "$ptscan PTSCAN.INP" \
      -n cat "cat ${files[*]}" \
      -n read_floor "$floor ${files[*]}" >"$results/$c.log" 2>&1; then
      cat "$results/$c.log"
      exit 1
    fi
    mem_ptscan=$(/usr/bin/time -f %M "$ptscan" PTSCAN.INP 2>&1 >/dev/null | tail -1)
    mem_cat=$(/usr/bin/time -f %M cat "${files[@]}" 2>&1 >/dev/null | tail -1)
    python3 - "$results/$c.json" "$mem_ptscan" "$mem_cat" <<'EOF'
import json, statistics, sys
res = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
def q(name):
    t = res[name]["times"]
    return statistics.median(t), min(t), max(t)
p, c, f = q("ptscan"), q("cat"), q("read_floor")
for name, (med, lo, hi) in (("ptscan", p), ("cat", c), ("read_floor", f)):
    print(f"  {name:<11} median {med*1000:9.1f} ms   min {lo*1000:9.1f} ms   max {hi*1000:9.1f} ms")
# The ratio at the median, and from the fastest to the slowest runs of each.
for name, base in (("cat", c), ("read_floor", f)):
    print(f"  ptscan / {name:<10} median {p[0]/base[0]:5.2f}   range {p[1]/base[1]:5.2f} .. {p[2]/base[2]:5.2f}")
print(f"  peak memory: ptscan {int(sys.argv[2])/1024:.1f} MiB, cat {int(sys.argv[3])/1024:.1f} MiB")
EOF
  )
done

if [ "$micro" = 1 ]; then
  for t in "${bench_targets[@]}"; do
    echo
    echo "== micro-benchmarks: $t"
    "$root/$build/$t" --benchmark_min_time=0.05 2>&1 | grep -v "^\*\*\*WARNING"
  done
fi
