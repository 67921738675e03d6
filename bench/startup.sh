#!/usr/bin/env bash
# Start-up of the program against a bare Qt Widgets window, in one run:
# the program opens its main window on 32 simulated devices and a
# 10,000-product catalogue and stops at its first idle-time read; the bare
# window opens and stops when its event loop first runs out of work. Both
# run offscreen. Usage: bench/startup.sh [BUILD_FOLDER] [RUNS]
# (default build/bench and 40 runs), after building the bench preset.
# hyperfine runs each program's runs in one block, so a change in the
# machine's load falls on one program more than another; the goal's figure
# is therefore the last one printed: the medians of RUNS runs in which
# the yardstick and the program take turns.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}/bin
runs=${2:-40}
for program in startup_probe bare_window bench_inputs; do
    [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build the bench preset first." >&2; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing: tools/install-deps bench" >&2; exit 1; }

# The program looks for its catalogue beside itself, so the probe runs from
# a folder of its own, beside the generated catalogue.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin/startup_probe" "$bin/bare_window" "$work/"
"$bin/bench_inputs" "$work"

export QT_QPA_PLATFORM=offscreen
export TVRDEV_SIMULATE="$work/devices.ini"
hyperfine --shell=none --warmup 5 --runs "$runs" \
    --command-name "bare window" "$work/bare_window" \
    --command-name "bare window with a line of text" "$work/bare_window text" \
    --command-name "bare window with a list and a button" "$work/bare_window list" \
    --command-name "Skorvalin start-up" "$work/startup_probe"

# Interleaved: the yardstick and the program take turns, one hyperfine run
# of each at a time, after hyperfine's warm-ups above.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: > "$work/bare" && : > "$work/program"
for _ in $(seq "$runs"); do
    hyperfine --shell=none --runs 1 --style none --export-csv "$work/turn.csv" \
        --command-name bare "$work/bare_window list" --command-name program "$work/startup_probe" > /dev/null
    awk -F, -v folder="$work" 'NR > 1 { print $2 >> (folder "/" $1) }' "$work/turn.csv"
done
bare=$(median < "$work/bare")
program=$(median < "$work/program")
awk -v bare="$bare" -v program="$program" -v runs="$runs" 'BEGIN {
    printf "Interleaved, medians of %d runs each: bare window with a list and a button %.1f ms, Skorvalin %.1f ms: %.2f x\n",
        runs, bare * 1000, program * 1000, program / bare }'
