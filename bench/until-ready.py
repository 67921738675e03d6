#!/usr/bin/env python3
"""Times programs until they say they are ready, in turns.

Usage: until-ready.py TURNS NAME COMMAND... [:: NAME COMMAND...]...

Each command runs once per turn, one after the other, and is timed from its
start until it prints its first line on standard output ("ready"); then it
is left to end. Prints one line per command: its name and the median of its
times in seconds.

Start-up ends where a window is ready, not where its process has ended:
what a process does as it ends, and what the kernel does for it (closing an
inotify descriptor waits for other processors for milliseconds without
using one), is no part of it, and hyperfine counts it.
"""

import os
import statistics
import subprocess
import sys
import time


def parse(words):
    commands = []
    for word in words:
        if word == "::" or not commands:
            commands.append([])
            if word == "::":
                continue
        commands[-1].append(word)
    if not commands or any(len(command) < 2 for command in commands):
        sys.exit("usage: until-ready.py TURNS NAME COMMAND... [:: NAME COMMAND...]...")
    return [(command[0], command[1:]) for command in commands]


def until_ready(command):
    started = time.perf_counter()
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as process:
        line = process.stdout.readline()
        elapsed = time.perf_counter() - started
        process.stdout.read()
        status = process.wait()
    if not line or status != 0:
        sys.exit(f"{command[0]} ended with status {status} before it was ready")
    return elapsed


def main():
    if len(sys.argv) < 4:
        parse([])
    turns = int(sys.argv[1])
    commands = parse(sys.argv[2:])
    times = {name: [] for name, _ in commands}
    for _ in range(turns):
        for name, command in commands:
            times[name].append(until_ready(command))
    for name, _ in commands:
        print(name, statistics.median(times[name]))


if __name__ == "__main__":
    main()
