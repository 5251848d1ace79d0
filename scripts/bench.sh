#!/usr/bin/env bash
# Benchmarks ptscan on generated campaigns against the I/O floor of the same
# run: reading every input once through one 64 KiB buffer and writing scratch
# files as large as the outputs of the run, the lists and the clock file
# synced and renamed into place as the run does (bench/io_floor). The same
# floor with every output written in place and nothing synced (unsynced),
# `cat` of the inputs and a plain read loop (read_floor) are shown as
# references. Builds in
# Release (installing what is missing) and generates the corpora under
# bench/corpora/ unless they are there already for the same preset and seed.
#
# Per corpus: the wall time of alternating runs (each round runs every command
# once, in rotating order; median, min and max), the processor time beside it,
# the ratios of ptscan to each reference round by round, and the peak memory
# of ptscan. For the corpus named by SCALE, the cost per input line of ptscan
# over its first 1, 10, 100 and all files. Then the layout micro-benchmarks run
# briefly.
#
# Settings (environment): CORPORA ("kinematic dense events echo mid"; also small, network,
# worst), SEED (1), RUNS (7), WARMUP (1), SCALE (kinematic; empty: none),
# BUILD_DIR (build-bench), MICRO (1: run the micro-benchmarks, 0: skip them),
# PTSCAN_BIN (another ptscan to measure, e.g. a build of an earlier commit),
# HISTORY_CORPORA (dense kinematic: the corpora also run as a session of a
# station history, against the same run without; empty: none) and
# HISTORY_SESSIONS (30: the earlier sessions recorded in that history first;
# measured are the first recording of the next session and its reruns) and
# SETTLE (1: pending writes are written out, untimed, before every timed run,
# so that no command waits for the writing out of another's outputs; 0: not)
# and PIN (the processors that ptscan and both floors also run pinned to, one
# at a time, in the same rounds as the unpinned runs, so that pinned and
# unpinned are measured in the same minutes: default every processor this
# script may use, where it may use more than one; empty: none).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

corpora=${CORPORA:-kinematic dense events echo mid}
seed=${SEED:-1}
runs=${RUNS:-7}
warmup=${WARMUP:-1}
scale=${SCALE-kinematic}
build=${BUILD_DIR:-build-bench}
micro=${MICRO:-1}
history_corpora=${HISTORY_CORPORA-dense kinematic}
history_sessions=${HISTORY_SESSIONS:-30}
settle=${SETTLE:-1}

if [ "$micro" = 1 ]; then bash scripts/deps.sh bench; else bash scripts/deps.sh; fi
command -v python3 >/dev/null 2>&1 || {
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-minimal
}
[ -x /usr/bin/time ] || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time; }
# The processors this script may use: each is also measured pinned.
allowed=$(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')
if [ "$(echo "$allowed" | wc -w)" -gt 1 ]; then pin=${PIN-$allowed}; else pin=${PIN-}; fi

bench_targets=()
if [ "$micro" = 1 ]; then
  for src in bench/bench_*.cpp; do
    [ -e "$src" ] && bench_targets+=("$(basename "$src" .cpp)")
  done
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPTSCAN_BENCH="$([ "$micro" = 1 ] && echo ON || echo OFF)" \
  -DPTSCAN_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target ptscan gen_corpus read_floor io_floor "${bench_targets[@]}" >/dev/null
ptscan=${PTSCAN_BIN:-$root/$build/ptscan}
gen="$root/$build/gen_corpus"
alternate="python3 $root/bench/alternate.py"
settleArg=()
[ "$settle" = 1 ] && settleArg=(--settle)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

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
    # One run first: it warms the file cache and tells the size of every
    # output, which the I/O floor then writes. Its peak memory is ptscan's.
    mem=$(/usr/bin/time -f %M "$ptscan" PTSCAN.INP 2>&1 >/dev/null | tail -1)
    # The program output and error file are written as the run goes; the
    # lists and the clock file are replaced whole (+: synced and renamed).
    outs=(PTSCAN.OUT PTSCAN.ERR +BADSTA.LST +OKSTA.LST +BRDC343A.CLK)
    sizes=$(for f in "${outs[@]}"; do
      mark=${f%%[!+]*}
      echo "$mark$(stat -c %s "${f#+}" 2>/dev/null || echo 0)"
    done | paste -sd,)
    out_bytes=$(($(echo "$sizes" | tr -d + | tr , +)))
    pinned=()
    for k in $pin; do
      pinned+=("ptscan@$k=$ptscan PTSCAN.INP"
        "io_floor@$k=$root/$build/io_floor $scratch $sizes ${files[*]}"
        "unsynced@$k=$root/$build/io_floor $scratch ${sizes//+/} ${files[*]}")
    done
    echo
    echo "== corpus $c: ${#files[@]} input files, $lines lines, $((bytes / 1024 / 1024)) MiB in," \
      "$((out_bytes / 1024 / 1024)) MiB out"
    $alternate "$runs" "$warmup" \
      "ptscan=$ptscan PTSCAN.INP" \
      "io_floor=$root/$build/io_floor $scratch $sizes ${files[*]}" \
      "unsynced=$root/$build/io_floor $scratch ${sizes//+/} ${files[*]}" \
      "cat=cat ${files[*]}" \
      "read_floor=$root/$build/read_floor ${files[*]}" \
      "${pinned[@]}" \
      --lines "$lines" "${settleArg[@]}"
    echo "  peak memory of ptscan: $(awk "BEGIN { printf \"%.1f\", $mem / 1024 }") MiB"

    if [[ " $history_corpora " == *" $c "* ]]; then
      # The cost of the station history: the campaign as the next session
      # of a history that holds earlier sessions of it already, every round
      # a rerun that replaces its own rows, against the run without.
      hist="$scratch/history-$c.sqlite"
      rm -f "$hist" "$hist-wal" "$hist-shm"
      for k in $(seq 1 "$history_sessions"); do
        ses=$(printf '%03d0' "$k")
        python3 "$root/bench/history_inp.py" . "$hist" "$ses"
        "$ptscan" "PTSCAN_HIS_$ses.INP" >/dev/null
      done
      ses=$(printf '%03d0' $((history_sessions + 1)))
      # The first recording of the session: each round on a copy of the
      # history as the earlier sessions left it (the run without copies it
      # too, so that the copy weighs on both).
      pristine="$scratch/history-$c-pristine.sqlite"
      cp "$hist" "$pristine"
      first="$scratch/history-$c-first.sqlite"
      python3 "$root/bench/history_inp.py" . "$first" "$ses"
      mv "PTSCAN_HIS_$ses.INP" PTSCAN_HIS_FIRST.INP
      echo "  the first recording of a session into a station history of $history_sessions" \
        "earlier sessions ($(($(stat -c %s "$hist") / 1024)) KiB), against the same run without:"
      printf 'cp %s %s && exec %s PTSCAN_HIS_FIRST.INP\n' "$pristine" "$first" "$ptscan" \
        >"$scratch/first.sh"
      printf 'cp %s %s && exec %s PTSCAN.INP\n' "$pristine" "$scratch/copy.sqlite" "$ptscan" \
        >"$scratch/first-without.sh"
      $alternate "$runs" "$warmup" \
        "history=sh $scratch/first.sh" \
        "without=sh $scratch/first-without.sh" "${settleArg[@]}"
      python3 "$root/bench/history_inp.py" . "$hist" "$ses"
      echo "  a rerun of that session, which replaces its own rows, against the same run without:"
      $alternate "$runs" "$warmup" \
        "history=$ptscan PTSCAN_HIS_$ses.INP" \
        "without=$ptscan PTSCAN.INP" "${settleArg[@]}"
    fi

    if [ "$c" = "$scale" ]; then
      echo "  cost per input line over the first 1, 10, 100 and all files (medians of $runs"
      echo "  alternating runs; wall / processor; added: the cost of the lines beyond the"
      echo "  previous run's, free of the fixed start-up cost):"
      counts=()
      cmds=()
      for n in 1 10 100; do
        counts+=("$(python3 "$root/bench/subset_inp.py" . "$n")")
        cmds+=("$n=$ptscan PTSCAN_$n.INP")
      done
      counts+=("$(cat P[0-9][0-9][0-9][0-9]343.OUT | wc -l)")
      cmds+=("all=$ptscan PTSCAN.INP")
      $alternate "$runs" "$warmup" "${cmds[@]}" --scale "$(IFS=,; echo "${counts[*]}")" "${settleArg[@]}"
    fi
  )
done

if [ "$micro" = 1 ]; then
  for t in "${bench_targets[@]}"; do
    echo
    echo "== micro-benchmarks: $t"
    "$root/$build/$t" --benchmark_min_time=0.05 2>&1 | grep -v "^\*\*\*WARNING"
  done
fi
