#!/usr/bin/env bash
# report over a line's journal: 16 stations, ENTRIES entries in all, in
# journal files made by systemd-journal-remote (report_inputs):
#   - its time, as the whole command `skorvalin-cli report --file FILES`,
#     against `journalctl --file FILES -o json`, which is what a script
#     summing the journal would have to read; after hyperfine's warm-up run
#     the two take turns, one run each at a time, and the last lines give the
#     medians of TURNS turns and their ratio, the goal's figure (at most 0.2),
#     in elapsed time and in processor time (user and system), which a
#     machine shared with other work changes less;
#   - its memory (report_memory) over three lines of stations: ENTRIES
#     entries of ENTRIES/2.5 devices, ENTRIES/4 entries of ENTRIES/10
#     devices, and ENTRIES entries of the same ENTRIES/10 devices. The heap
#     should follow the devices, not the entries.
# The journal files are kept in INPUTS and made again only when missing or
# of another size, so a second run is quick.
# Usage: bench/report.sh [BUILD_FOLDER] [ENTRIES] [TURNS] [INPUTS]
# (default build/bench, 1,000,000 entries, 5 turns, BUILD_FOLDER/report-journals).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
bin=$build/bin
entries=${2:-1000000}
turns=${3:-5}
inputs=${4:-$build/report-journals}
for program in report_inputs report_memory skorvalin-cli; do
    [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build the bench preset first." >&2; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing: tools/install-deps bench" >&2; exit 1; }
[ -x /lib/systemd/systemd-journal-remote ] || { echo "systemd-journal-remote is missing: tools/install-deps test" >&2; exit 1; }

# A line's journal files in FOLDER, made unless they are there already.
journals() {  # NAME ENTRIES DEVICES
    local folder=$inputs/$1-$2-$3
    if [ ! -e "$folder/done" ]; then
        rm -rf "$folder"
        "$bin/report_inputs" "$folder" "$2" "$3" 16 >&2
        touch "$folder/done"
    fi
    echo "$folder"
}

timed=$(journals line "$entries" $((entries * 2 / 5)))
files=("$timed"/*.journal)
echo "$entries entries at 16 stations, $(du -sh "$timed" | cut -f1) of journal files, $(uptime)"

report="$bin/skorvalin-cli report --file ${files[*]}"
journalctl="journalctl $(printf -- '--file %s ' "${files[@]}")-o json"
# report ends with 1 here: the line leaves devices not set.
hyperfine --shell=none --ignore-failure --warmup 1 --runs 1 --output=null \
    --command-name report "$report" --command-name "journalctl -o json" "$journalctl"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for name in report journalctl; do : > "$work/$name.elapsed"; : > "$work/$name.processor"; done
for _ in $(seq "$turns"); do
    hyperfine --shell=none --ignore-failure --runs 1 --style none --output=null --export-csv "$work/turn.csv" \
        --command-name report "$report" --command-name journalctl "$journalctl" > /dev/null
    # command,mean,stddev,median,user,system,min,max
    awk -F, -v folder="$work" 'NR > 1 { print $2 >> (folder "/" $1 ".elapsed"); print $5 + $6 >> (folder "/" $1 ".processor") }' \
        "$work/turn.csv"
done
echo "Interleaved, medians of $turns turns:"
for kind in elapsed processor; do
    awk -v kind="$kind" -v report="$(median < "$work/report.$kind")" -v journalctl="$(median < "$work/journalctl.$kind")" \
        'BEGIN { printf "  %-9s report %6.2f s, journalctl -o json %6.2f s: %.3f x\n", kind, report, journalctl, report / journalctl }'
done

echo "Memory:"
"$bin/report_memory" "${files[@]}"
"$bin/report_memory" "$(journals few "$((entries / 4))" $((entries / 10)))"/*.journal
"$bin/report_memory" "$(journals many "$entries" $((entries / 10)))"/*.journal
