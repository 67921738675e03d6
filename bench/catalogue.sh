#!/usr/bin/env bash
# The first load of a large catalogue, each in a process of its own, against
# the inih library parsing the same file, in one hyperfine run: the program's
# loader alone (catalogue_load), `skorvalin-cli list` on 32 simulated devices,
# and the inih parser. Then the loader's peak memory per byte of the file.
# Usage: bench/catalogue.sh [BUILD_FOLDER] [PRODUCTS] [RUNS] [ROUNDS]
# (default build/bench, 100,000 products, 10 runs, 3 rounds). The rounds
# alternate the programs, so that a change in the machine's load falls on all.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}/bin
products=${2:-100000}
runs=${3:-10}
rounds=${4:-3}
for program in catalogue_load inih_catalogue skorvalin-cli bench_inputs; do
    [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build the bench preset first." >&2; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing: tools/install-deps bench" >&2; exit 1; }

# The CLI looks for its catalogue beside itself.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin/skorvalin-cli" "$work/"
"$bin/bench_inputs" "$work" "$products"
catalogue="$work/Skorvalin PID.ini"
export TVRDEV_SIMULATE="$work/devices.ini"

for round in $(seq "$rounds"); do
    echo "Round $round of $rounds"
    hyperfine --shell=none --warmup 3 --runs "$runs" \
        --command-name "inih" "$bin/inih_catalogue '$catalogue'" \
        --command-name "catalogue_load" "$bin/catalogue_load '$catalogue'" \
        --command-name "skorvalin-cli list" "$work/skorvalin-cli list"
done
"$bin/catalogue_load" --memory "$catalogue"
