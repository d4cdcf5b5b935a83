#!/usr/bin/env python3
"""The peak memory of a command and every process it starts, taken together.

Processes that share pages (POLL's readers share the program, the mail
module, GMime and the pages of the mailbox) would count each shared page
once per process in a sum of resident sets; the sum of their proportional
set sizes (Pss in /proc/PID/smaps_rollup, a shared page split between those
that share it) counts it once. Sampled every 10 ms.

    bench/peak.py COMMAND [ARG...]   prints: peak Pss sum and peak Rss sum, KiB
"""
import subprocess
import sys
import time


def tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return pids


def sizes(pids):
    pss = rss = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
    return pss, rss


def peak(command, env=None):
    """Runs command; returns its peak (Pss sum, Rss sum) in KiB."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
    most_pss = most_rss = 0
    while process.poll() is None:
        pss, rss = sizes(tree(process.pid))
        most_pss, most_rss = max(most_pss, pss), max(most_rss, rss)
        time.sleep(0.01)
    if process.returncode != 0:
        raise SystemExit(f"{command[0]} ended with {process.returncode}")
    return most_pss, most_rss


if __name__ == "__main__":
    print(*peak(sys.argv[1:]))
