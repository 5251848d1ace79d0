#!/usr/bin/env python3
"""Writes an options file that runs a generated campaign as one session of a
station history: the campaign's PTSCAN.INP with the session, the year and
the history named.

    history_inp.py DIR HISTORY SESSION   (writes DIR/PTSCAN_HIS_SESSION.INP)
"""
import os
import sys

d, history, session = sys.argv[1], sys.argv[2], sys.argv[3]
lines = open(os.path.join(d, "PTSCAN.INP")).read().splitlines()
drop = ("SES_INFO ", "YR4_INFO ", "STAHIS ")
out = [ln for ln in lines if not ln.startswith(drop)]
out += [f'SES_INFO 1  "{session}"', 'YR4_INFO 1  "2013"', f'STAHIS 1  "{history}"']
with open(os.path.join(d, f"PTSCAN_HIS_{session}.INP"), "w") as f:
    f.write("\n".join(out) + "\n")
