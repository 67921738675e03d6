#!/usr/bin/env bash
# Start-up of the program against a Qt Widgets window that shows the same
# content, in one run, with the sample catalogue and with the largest
# catalogue that can exist (65,536 product sections, each four-digit ID
# once). The program opens its main window on 32 simulated devices, whose
# products are spread over the large catalogue, and stops at its first
# idle-time read; `bare_window same LINES` opens a window of plain Qt widgets
# with the same content at the same size (the device lines that the program
# shows with that catalogue, the first selected, an empty log in a vertical
# splitter, two buttons; 855 x 152) and stops when its event loop first runs
# out of work; `bare_window` alone is an empty window, the floor of any
# window. All run offscreen. Usage:
# bench/startup.sh [BUILD_FOLDER] [TURNS] (default build/bench and 40 turns),
# after building the bench preset. hyperfine runs each program's runs in one
# block, so a change in the machine's load falls on one program more than
# another; the goals' figures are therefore the last lines: the medians of
# TURNS turns in which the four programs take turns, one run each, each timed
# until it prints "ready" where start-up ends (bench/until-ready.py).
# hyperfine's figures also hold the ending of each process, which for the
# program includes the kernel's closing of the device watch's inotify
# descriptor: 4 to 20 ms here, waiting without using the processor.
#
# Then what a device file says that no message can repeat: a 30 MB device
# file whose one device has a 20 MB note, and the largest file allowed (64
# MiB, nearly all one note), against a file of that one device alone, with
# the sample catalogue. For each, the time the window takes to answer the
# pointer over its device list (startup_probe --pointer) and the bytes of
# `skorvalin-cli list`'s diagnostics; then the medians of TURNS turns in
# which the three take turns, of the time until the window first paints
# (startup_probe --shown), and their ratios to the one-device file. Then a
# catalogue whose one product's name is 3 MB long against the sample
# catalogue, until the first paint and until the first idle-time read. Last,
# where valgrind is installed, the instructions of one run of each
# start-up (callgrind), which do not change with the machine's load, the
# long notes' against the one-device file's.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}/bin
turns=${2:-40}
for program in startup_probe bare_window bench_inputs skorvalin-cli; do
    [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build the bench preset first." >&2; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing: tools/install-deps bench" >&2; exit 1; }

# The program looks for its catalogue beside itself, so each probe runs from
# a folder of its own, beside its catalogue.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sample" "$work/largest"
"$bin/bench_inputs" "$work/largest" 65536
cp "$root/examples/Skorvalin PID.ini" "$work/sample/"
for catalogue in sample largest; do
    cp "$bin/startup_probe" "$work/$catalogue/"
done

export QT_QPA_PLATFORM=offscreen
export TVRDEV_SIMULATE="$work/largest/devices.ini"
for catalogue in sample largest; do
    "$work/$catalogue/startup_probe" --lines > "$work/$catalogue/lines"
done

names=("same-content window: sample" "Skorvalin: sample catalogue"
       "same-content window: largest" "Skorvalin: largest catalogue")
commands=("$bin/bare_window same $work/sample/lines" "$work/sample/startup_probe"
          "$bin/bare_window same $work/largest/lines" "$work/largest/startup_probe")
arguments=()
for i in "${!names[@]}"; do
    arguments+=(--command-name "${names[$i]}" "${commands[$i]}")
done

hyperfine --shell=none --warmup 5 --runs 10 --command-name "empty window" "$bin/bare_window" "${arguments[@]}"

# The goals' figures: the programs in turns, each timed until it prints
# "ready" where start-up ends, without the ending of its process.
ready=()
for i in "${!names[@]}"; do
    [ "$i" -eq 0 ] || ready+=(::)
    read -r -a words <<< "${commands[$i]}"
    ready+=("$i" "${words[@]}")
done
"$root/bench/until-ready.py" "$turns" "${ready[@]}" > "$work/medians"
median_of() { awk -v name="$1" '$1 == name { print $2 }' "$work/medians"; }
echo "In turns, medians of $turns, until ready, as a ratio to the same-content window:"
for pair in "0 1 sample" "2 3 largest"; do
    read -r same program catalogue <<< "$pair"
    awk -v catalogue="$catalogue" -v same="$(median_of "$same")" -v program="$(median_of "$program")" 'BEGIN {
        printf "  %-8s catalogue: same-content window %.1f ms, Skorvalin %.1f ms: %.2f x\n",
            catalogue, same * 1000, program * 1000, program / same }'
done

# Long notes, beside the sample catalogue.
mkdir "$work/notes"
cp "$bin/startup_probe" "$bin/skorvalin-cli" "$root/examples/Skorvalin PID.ini" "$work/notes/"
"$bin/bench_inputs" --long-note "$work/notes"
for file in one-device long-note largest; do
    printf '%-10s (%s bytes): ' "$file" "$(stat -c %s "$work/notes/$file.ini")"
    TVRDEV_SIMULATE="$work/notes/$file.ini" "$work/notes/startup_probe" --pointer 2> /dev/null
    printf '%-10s list diagnostics: %s bytes\n' "$file" \
        "$(TVRDEV_SIMULATE="$work/notes/$file.ini" "$work/notes/skorvalin-cli" list 2>&1 > /dev/null | wc -c)"
done
"$root/bench/until-ready.py" "$turns" \
    one-device env TVRDEV_SIMULATE="$work/notes/one-device.ini" "$work/notes/startup_probe" --shown :: \
    long-note env TVRDEV_SIMULATE="$work/notes/long-note.ini" "$work/notes/startup_probe" --shown :: \
    largest env TVRDEV_SIMULATE="$work/notes/largest.ini" "$work/notes/startup_probe" --shown > "$work/medians"
awk -v one="$(median_of one-device)" -v long="$(median_of long-note)" -v largest="$(median_of largest)" -v turns="$turns" 'BEGIN {
    printf "Long notes, until the window first paints, medians of %d turns: one device %.1f ms, 30 MB with a 20 MB note %.1f ms (%.2f x), 64 MiB %.1f ms (%.2f x)\n",
        turns, one * 1000, long * 1000, long / one, largest * 1000, largest / one }'

# A product name of 3 MB, which the window shows cut: one device of that
# product against the same device with the sample catalogue, until the
# window first paints and until its first idle-time read, where it answers.
mkdir "$work/long-name"
cp "$bin/startup_probe" "$work/long-name/"
{ printf '[1234]\nNom=Bridge '; head -c 3000000 /dev/zero | tr '\0' N; printf '\n'; } > "$work/long-name/Skorvalin PID.ini"
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0x1A2B3C4D5E\nSpeedMode=0x00\n' > "$work/long-name/devices.ini"
for mode in --shown --ready; do
    probe_mode=()
    [ "$mode" = --shown ] && probe_mode=(--shown)
    "$root/bench/until-ready.py" "$turns" \
        sample env TVRDEV_SIMULATE="$work/long-name/devices.ini" "$work/sample/startup_probe" "${probe_mode[@]}" :: \
        long-name env TVRDEV_SIMULATE="$work/long-name/devices.ini" "$work/long-name/startup_probe" "${probe_mode[@]}" > "$work/medians"
    awk -v mode="$mode" -v sample="$(median_of sample)" -v long="$(median_of long-name)" -v turns="$turns" 'BEGIN {
        printf "A 3 MB product name, %s, medians of %d turns: sample catalogue %.1f ms, long name %.1f ms (%.2f x)\n",
            mode == "--shown" ? "until the window first paints" : "until the first idle-time read", turns, sample * 1000, long * 1000, long / sample }'
done

# Instructions do not change with the machine's load: callgrind's counts of
# one run each, where valgrind is installed.
command -v valgrind > /dev/null || exit 0
echo "Instructions (callgrind), as a ratio to the same-content window:"
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" 2>&1 > /dev/null \
        | awk '/Collected :/ { print $NF }'
}
for catalogue in sample largest; do
    same=$(instructions "$bin/bare_window" same "$work/$catalogue/lines")
    program=$(instructions "$work/$catalogue/startup_probe")
    awk -v catalogue="$catalogue" -v same="$same" -v program="$program" 'BEGIN {
        printf "  %-8s catalogue: same-content window %d, Skorvalin %d: %.2f x\n", catalogue, same, program, program / same }'
done
one=$(TVRDEV_SIMULATE="$work/notes/one-device.ini" instructions "$work/notes/startup_probe" --shown)
for file in long-note largest; do
    notes=$(TVRDEV_SIMULATE="$work/notes/$file.ini" instructions "$work/notes/startup_probe" --shown)
    awk -v file="$file" -v one="$one" -v notes="$notes" 'BEGIN {
        printf "  %-10s until the first paint: one device %d, %s %d: %.2f x\n", file, one, file, notes, notes / one }'
done
