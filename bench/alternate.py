#!/usr/bin/env python3
"""Times commands in alternating runs: every round runs each command once, the
order rotating from round to round, so that a slow spell of the machine falls
on all of them alike. Prints per command the median, min and max wall time,
and the ratios of the first command to the others, taken round by round
(median, min and max of the ratios of one round each). The processor time (user and system) of each run is shown beside the wall time:
on a machine shared with other work it is the steadier of the two.

    alternate.py RUNS WARMUP NAME=COMMAND... [--lines N] [--settle]
    alternate.py RUNS WARMUP NAME=COMMAND... --scale N1,N2,... [--settle]

A COMMAND is split at blanks (no shell); with --lines, the cost per input
line of the first command is printed too. With --scale, the commands are one
program over growing inputs of N1, N2, ... lines: printed are the cost per
line of each and the cost per line that each adds to the one before, so that
a fixed start-up cost is told from a cost that grows with the input.

With --settle, the file system writes out what is pending (sync, not timed)
before every timed run. Without it, a command that writes large files leaves
them to be written out while the next commands run, and a sync in those
waits for that: each command follows the same one in every round, so the
cost falls on some commands and not on others, the same way every time.
"""
import os
import statistics
import sys
import time


def run_once(argv, settle):
    if settle:
        os.sync()
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        t0 = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
        _, status, usage = os.wait4(pid, 0)
        t1 = time.perf_counter()
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"alternate.py: {' '.join(argv)} failed")
    return t1 - t0, usage.ru_utime + usage.ru_stime


def main():
    args = sys.argv[1:]
    lines = None
    scale = None
    settle = "--settle" in args
    if settle:
        args.remove("--settle")
    if "--scale" in args:
        k = args.index("--scale")
        scale = [int(x) for x in args[k + 1].split(",")]
        del args[k:k + 2]
    if "--lines" in args:
        k = args.index("--lines")
        lines = int(args[k + 1])
        del args[k:k + 2]
    runs, warmup = int(args[0]), int(args[1])
    cmds = []
    for arg in args[2:]:
        name, _, cmd = arg.partition("=")
        cmds.append((name, cmd.split()))
    times = {name: [] for name, _ in cmds}
    cpu = {name: [] for name, _ in cmds}
    for r in range(warmup + runs):
        order = cmds[r % len(cmds):] + cmds[:r % len(cmds)]
        for name, argv in order:
            t, c = run_once(argv, settle)
            if r >= warmup:
                times[name].append(t)
                cpu[name].append(c)
    stats = {n: (statistics.median(t), min(t), max(t)) for n, t in times.items()}
    if scale:
        prev = None
        for (name, _), n in zip(cmds, scale):
            w, c = stats[name][0], statistics.median(cpu[name])
            line = (f"  {name:<10} {n:9d} lines  {w*1000:8.1f} ms wall {c*1000:8.1f} ms processor"
                    f"  {w/n*1e9:6.1f} / {c/n*1e9:6.1f} ns per line")
            # A subset as large as the one before (a corpus of fewer files
            # than the step) adds nothing to tell.
            if prev and n != prev[0]:
                dn = n - prev[0]
                line += (f"   added: {(w-prev[1])/dn*1e9:6.1f} / {(c-prev[2])/dn*1e9:6.1f}"
                         f" ns per line")
            print(line)
            prev = (n, w, c)
        return
    for name, _ in cmds:
        med, lo, hi = stats[name]
        print(f"  {name:<11} median {med*1000:9.1f} ms   min {lo*1000:9.1f} ms"
              f"   max {hi*1000:9.1f} ms   (processor time median"
              f" {statistics.median(cpu[name])*1000:7.1f} ms)")
    first = cmds[0][0]
    p = stats[first]
    for name, _ in cmds[1:]:
        ratios = [a / b for a, b in zip(times[first], times[name])]
        cratios = [a / b for a, b in zip(cpu[first], cpu[name]) if b > 0]
        print(f"  {first} / {name:<10} median {statistics.median(ratios):5.2f}"
              f"   min {min(ratios):5.2f}   max {max(ratios):5.2f}"
              f"   (processor time: median {statistics.median(cratios):5.2f})")
    if lines:
        c = statistics.median(cpu[first])
        print(f"  {first} per input line: {p[0]/lines*1e9:6.1f} ns wall,"
              f" {c/lines*1e9:6.1f} ns processor (medians)")


main()
