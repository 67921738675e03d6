#!/usr/bin/env bash
# The first load of a large catalogue, each program in a process of its own,
# against the inih library parsing the same file (inih_catalogue):
#   catalogue_load         the program's load alone
#   skorvalin-cli list     the same load plus discovery of 32 simulated devices
#   empty catalogue        catalogue_load on an empty file: the process and Qt
#   floor                  line_count_floor: one read() into one buffer and a
#                          memchr count of the lines, in plain C
#   floor in huge pages    the same with the buffer in whole huge pages
# After hyperfine's warm-up run, the programs take turns, one run each at a
# time, so that a change in the machine's load falls on all; the last lines
# give the medians of TURNS turns and their ratios to inih, the goal's figures.
# Then the loader's peak memory per byte of the file, in a fresh process.
# Usage: bench/catalogue.sh [BUILD_FOLDER] [PRODUCTS] [TURNS]
# (default build/bench, 100,000 products, 20 turns).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}/bin
products=${2:-100000}
turns=${3:-20}
for program in catalogue_load inih_catalogue line_count_floor skorvalin-cli bench_inputs; do
    [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build the bench preset first." >&2; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing: tools/install-deps bench" >&2; exit 1; }

# The CLI looks for its catalogue beside itself.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin/skorvalin-cli" "$work/"
"$bin/bench_inputs" "$work" "$products"
catalogue="$work/Skorvalin PID.ini"
: > "$work/empty.ini"
export TVRDEV_SIMULATE="$work/devices.ini"

names=(inih catalogue_load "skorvalin-cli list" "empty catalogue" floor "floor in huge pages")
commands=("$bin/inih_catalogue '$catalogue'" "$bin/catalogue_load '$catalogue'" "$work/skorvalin-cli list"
          "$bin/catalogue_load '$work/empty.ini'" "$bin/line_count_floor '$catalogue'"
          "$bin/line_count_floor --huge-pages '$catalogue'")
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
inih=$(median < "$work/times.0")
echo "Interleaved, medians of $turns turns, as a ratio to inih:"
for i in "${!names[@]}"; do
    awk -v name="${names[$i]}" -v time="$(median < "$work/times.$i")" -v inih="$inih" \
        'BEGIN { printf "  %-22s %7.1f ms  %.2f x\n", name, time * 1000, time / inih }'
done
"$bin/catalogue_load" --memory "$catalogue"
