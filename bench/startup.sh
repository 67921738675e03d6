#!/usr/bin/env bash
# Start-up of the program against a Qt Widgets window that shows the same
# content, in one run: the program opens its main window on 32 simulated
# devices and a 10,000-product catalogue and stops at its first idle-time
# read; `bare_window same` opens a window of plain Qt widgets with the same
# content at the same size (32 device lines, the first selected, an empty log
# in a vertical splitter, two buttons; 855 x 152) and stops when its event
# loop first runs out of work; `bare_window` alone is an empty window, the
# floor of any window. All run offscreen. Usage:
# bench/startup.sh [BUILD_FOLDER] [TURNS] (default build/bench and 40 turns),
# after building the bench preset. hyperfine runs each program's runs in one
# block, so a change in the machine's load falls on one program more than
# another; the goal's figure is therefore the line "Interleaved": the medians
# of TURNS turns in which the same-content window and the program take turns.
#
# Then what a device file says that no message can repeat: a 30 MB device
# file whose one device has a 20 MB note, and the largest file allowed (64
# MiB, nearly all one note), against a file of that one device alone. For
# each, the time the window takes to answer the pointer over its device list
# (startup_probe --pointer) and the bytes of `skorvalin-cli list`'s
# diagnostics; the last line gives the medians of TURNS turns in which the
# three take turns, of the time until the window first paints (startup_probe
# --shown), and their ratios to the one-device file.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}/bin
turns=${2:-40}
for program in startup_probe bare_window bench_inputs skorvalin-cli; do
    [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build the bench preset first." >&2; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing: tools/install-deps bench" >&2; exit 1; }

# The program looks for its catalogue beside itself, so the probe runs from
# a folder of its own, beside the generated catalogue.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin/startup_probe" "$bin/bare_window" "$bin/skorvalin-cli" "$work/"
"$bin/bench_inputs" "$work"

export QT_QPA_PLATFORM=offscreen
export TVRDEV_SIMULATE="$work/devices.ini"
hyperfine --shell=none --warmup 5 --runs 10 \
    --command-name "empty window" "$work/bare_window" \
    --command-name "same-content window" "$work/bare_window same" \
    --command-name "Skorvalin start-up" "$work/startup_probe"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: > "$work/same" && : > "$work/program"
for _ in $(seq "$turns"); do
    hyperfine --shell=none --runs 1 --style none --export-csv "$work/turn.csv" \
        --command-name same "$work/bare_window same" --command-name program "$work/startup_probe" > /dev/null
    awk -F, -v folder="$work" 'NR > 1 { print $2 >> (folder "/" $1) }' "$work/turn.csv"
done
same=$(median < "$work/same")
program=$(median < "$work/program")
awk -v same="$same" -v program="$program" -v turns="$turns" 'BEGIN {
    printf "Interleaved, medians of %d turns: same-content window %.1f ms, Skorvalin %.1f ms: %.2f x\n",
        turns, same * 1000, program * 1000, program / same }'

"$bin/bench_inputs" --long-note "$work"
for file in one-device long-note largest; do
    printf '%-10s (%s bytes): ' "$file" "$(stat -c %s "$work/$file.ini")"
    TVRDEV_SIMULATE="$work/$file.ini" "$work/startup_probe" --pointer 2> /dev/null
    printf '%-10s list diagnostics: %s bytes\n' "$file" \
        "$(TVRDEV_SIMULATE="$work/$file.ini" "$work/skorvalin-cli" list 2>&1 >/dev/null | wc -c)"
done
: > "$work/one" && : > "$work/long" && : > "$work/largest"
for _ in $(seq "$turns"); do
    hyperfine --shell=none --runs 1 --style none --export-csv "$work/turn.csv" \
        --command-name one "env TVRDEV_SIMULATE=$work/one-device.ini $work/startup_probe --shown" \
        --command-name long "env TVRDEV_SIMULATE=$work/long-note.ini $work/startup_probe --shown" \
        --command-name largest "env TVRDEV_SIMULATE=$work/largest.ini $work/startup_probe --shown" > /dev/null
    awk -F, -v folder="$work" 'NR > 1 { print $2 >> (folder "/" $1) }' "$work/turn.csv"
done
awk -v one="$(median < "$work/one")" -v long="$(median < "$work/long")" -v largest="$(median < "$work/largest")" \
    -v turns="$turns" 'BEGIN {
    printf "Long notes, until the window first paints, medians of %d turns: one device %.1f ms, 30 MB with a 20 MB note %.1f ms (%.2f x), 64 MiB %.1f ms (%.2f x)\n",
        turns, one * 1000, long * 1000, long / one, largest * 1000, largest / one }'
