#!/usr/bin/env bash
# `skorvalin-cli list` with the largest catalogue that can exist (65,536
# product sections, each four-digit product ID once, about 6 MB), with the
# sample catalogue and with none, each in a process of its own, on 32
# simulated devices whose products are spread over the large catalogue:
#   inih product list       the yardstick: the inih library parsing the large
#                           catalogue and copying each product section's ID,
#                           Nom, FirmDef and FirmOpt into a growing array
#   list, largest catalogue
#   list, sample catalogue
#   list, no catalogue
#   catalogue_load          the program's load of the large catalogue alone
# After hyperfine's warm-up runs, the programs take turns, one run each at a
# time, so that a change in the machine's load falls on all; the last lines
# give the medians of TURNS turns and the goals' ratios. Then the peak memory
# of `list` (maximum resident set, GNU time) with the large catalogue and with
# none, medians of five runs each, and their difference per byte of the file;
# last, where valgrind is installed, the instructions of one run of each
# (callgrind), which do not change with the machine's load.
# Usage: bench/catalogue.sh [BUILD_FOLDER] [TURNS] (default build/bench, 20 turns).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}/bin
turns=${2:-20}
for program in catalogue_load inih_product_list skorvalin-cli bench_inputs; do
    [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build the bench preset first." >&2; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing: tools/install-deps bench" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing: tools/install-deps bench" >&2; exit 1; }

# The CLI looks for its catalogue beside itself: one copy per catalogue.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/largest" "$work/sample" "$work/none"
"$bin/bench_inputs" "$work/largest" 65536
cp "$root/examples/Skorvalin PID.ini" "$work/sample/"
for catalogue in largest sample none; do
    cp "$bin/skorvalin-cli" "$work/$catalogue/"
done
largest="$work/largest/Skorvalin PID.ini"
export TVRDEV_SIMULATE="$work/largest/devices.ini"

names=("inih product list" "list: largest catalogue" "list: sample catalogue" "list: no catalogue" catalogue_load)
commands=("$bin/inih_product_list '$largest'" "$work/largest/skorvalin-cli list" "$work/sample/skorvalin-cli list"
          "$work/none/skorvalin-cli list" "$bin/catalogue_load '$largest'")
arguments=()
for i in "${!names[@]}"; do
    arguments+=(--command-name "${names[$i]}" "${commands[$i]}")
done

hyperfine --shell=none --warmup 3 --runs 5 "${arguments[@]}"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for i in "${!names[@]}"; do : > "$work/times.$i"; done
for _ in $(seq "$turns"); do
    hyperfine --shell=none --runs 1 --style none --export-csv "$work/turn.csv" "${arguments[@]}" > /dev/null
    # One line per program, in the order given; the second field is the time.
    awk -F, -v folder="$work" 'NR > 1 { print $2 >> (folder "/times." (NR - 2)) }' "$work/turn.csv"
done
for i in "${!names[@]}"; do median < "$work/times.$i" > "$work/median.$i"; done
echo "Interleaved, medians of $turns turns:"
for i in "${!names[@]}"; do
    awk -v name="${names[$i]}" -v time="$(cat "$work/median.$i")" 'BEGIN { printf "  %-24s %7.1f ms\n", name, time * 1000 }'
done
awk -v inih="$(cat "$work/median.0")" -v largest="$(cat "$work/median.1")" -v sample="$(cat "$work/median.2")" \
    -v none="$(cat "$work/median.3")" 'BEGIN {
    printf "list, largest catalogue: %.2f x the inih product list\n", largest / inih
    printf "list, sample catalogue: %.2f x list without a catalogue\n", sample / none }'

peak() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f %M -o "$work/peak" "$1/skorvalin-cli" list > /dev/null 2>&1
        cat "$work/peak"
    done | median
}
with=$(peak "$work/largest")
without=$(peak "$work/none")
awk -v with="$with" -v without="$without" -v size="$(stat -c %s "$largest")" 'BEGIN {
    printf "Peak memory of list: %d kB with the largest catalogue (%d bytes), %d kB without: %.2f bytes per byte\n",
        with, size, without, (with - without) * 1024 / size }'

# Instructions do not change with the machine's load: callgrind's counts of
# one run each, where valgrind is installed.
command -v valgrind > /dev/null || exit 0
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" 2>&1 > /dev/null \
        | awk '/Collected :/ { print $NF }'
}
inih=$(instructions "$bin/inih_product_list" "$largest")
with=$(instructions "$work/largest/skorvalin-cli" list)
sample=$(instructions "$work/sample/skorvalin-cli" list)
without=$(instructions "$work/none/skorvalin-cli" list)
awk -v inih="$inih" -v with="$with" -v sample="$sample" -v without="$without" 'BEGIN {
    print "Instructions (callgrind):"
    printf "  list, largest catalogue: %d against %d for the inih product list: %.2f x\n", with, inih, with / inih
    printf "  list, sample catalogue: %d against %d without a catalogue: %.2f x\n", sample, without, sample / without }'
