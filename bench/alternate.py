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
line of the first command is printed too. A NAME of the form BASE@CPUS
(CPUS as taskset writes them: 1, 0,2 or 0-3) runs its command pinned to
those processors: the affinity is set in this process around the spawn, so
that a pinned and an unpinned command cost the same to start (a taskset in
front of one would add its own exec). Ratios then stay within one pinning:
the first command's BASE pinned alike is compared with the other commands
pinned alike, and the first command with each pinned run of its BASE.
With --scale, the commands are one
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


def cpu_set(text):
    """The processors of a taskset list such as 1, 0,2 or 0-3."""
    cpus = set()
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        cpus.update(range(int(lo), int(hi or lo) + 1))
    return cpus


def run_once(argv, settle, cpus=None):
    if settle:
        os.sync()
    devnull = os.open(os.devnull, os.O_WRONLY)
    allowed = os.sched_getaffinity(0)
    try:
        if cpus:
            os.sched_setaffinity(0, cpus)
        t0 = time.perf_counter()
        try:
            pid = os.posix_spawnp(argv[0], argv, os.environ,
                                  file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
        finally:
            if cpus:
                os.sched_setaffinity(0, allowed)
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
    pins = {name: cpu_set(name.partition("@")[2]) for name, _ in cmds if "@" in name}
    times = {name: [] for name, _ in cmds}
    cpu = {name: [] for name, _ in cmds}
    for r in range(warmup + runs):
        order = cmds[r % len(cmds):] + cmds[:r % len(cmds)]
        for name, argv in order:
            t, c = run_once(argv, settle, pins.get(name))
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
    base = first.partition("@")[0]

    def ratio(a, b):
        ratios = [x / y for x, y in zip(times[a], times[b])]
        cratios = [x / y for x, y in zip(cpu[a], cpu[b]) if y > 0]
        print(f"  {a} / {b:<10} median {statistics.median(ratios):5.2f}"
              f"   min {min(ratios):5.2f}   max {max(ratios):5.2f}"
              f"   (processor time: median {statistics.median(cratios):5.2f})")

    # The first command against the others of its own pinning, then each
    # pinned run of the first command's base against the others pinned alike.
    pinnings = [""] + sorted({n.partition("@")[2] for n, _ in cmds if "@" in n})
    for pin in pinnings:
        lead = f"{base}@{pin}" if pin else first
        if lead not in times:
            continue
        for name, _ in cmds:
            if name != lead and name.partition("@")[2] == pin:
                ratio(lead, name)
    # Unpinned against pinned: above 1 where a pinned run was faster.
    for pin in pinnings[1:]:
        if f"{base}@{pin}" in times:
            ratio(first, f"{base}@{pin}")
    if lines:
        c = statistics.median(cpu[first])
        print(f"  {first} per input line: {p[0]/lines*1e9:6.1f} ns wall,"
              f" {c/lines*1e9:6.1f} ns processor (medians)")


main()
