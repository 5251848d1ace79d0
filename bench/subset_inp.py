#!/usr/bin/env python3
"""Writes an options file that lists only the first N PTSOLV output files of
a generated campaign's PTSCAN.INP, for runs over a part of the campaign.

    subset_inp.py DIR N     (writes DIR/PTSCAN_N.INP, prints its input lines)
"""
import os
import sys

d, n = sys.argv[1], int(sys.argv[2])
lines = open(os.path.join(d, "PTSCAN.INP")).read().splitlines()
out, names, k = [], [], 0
while k < len(lines):
    ln = lines[k]
    if ln.startswith("FILLST "):
        total = int(ln.split()[1])
        names = [x.strip().strip('"') for x in lines[k + 1:k + 1 + total]][:n]
        if len(names) == 1:  # one value stands on the keyword's line
            out.append(f'FILLST 1  "{names[0]}"')
        else:
            out.append(f"FILLST {len(names)}")
            out.extend(f'  "{x}"' for x in names)
        k += 1 + total
        continue
    out.append(ln)
    k += 1
with open(os.path.join(d, f"PTSCAN_{n}.INP"), "w") as f:
    f.write("\n".join(out) + "\n")
print(sum(sum(1 for _ in open(os.path.join(d, x), "rb")) for x in names))
