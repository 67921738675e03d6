#!/usr/bin/env bash
# Devices arriving and leaving, after building the bench preset:
#   - the window's list: a 32nd device arriving among 31, over emulated USB
#     and over the simulated bus, until its line is in the list;
#   - watch: one device at a time over emulated USB, and 32 at once over
#     emulated USB and over the simulated bus, until the verified lines;
#   - watch's soak: a device plugged in and unplugged CYCLES times over
#     emulated USB, with the watch process's resident memory and open
#     descriptors after 100 cycles and at the end;
#   - a device that never answers: how long one request waits for it.
# Usage: bench/devices.sh [BUILD_FOLDER] [CYCLES] [ARRIVALS]
# (default build/bench, 5000 soak cycles and 50 arrivals or 20 bursts).
# Every step runs even when one fails; the status is then 1.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}/bin
cycles=${2:-5000}
arrivals=${3:-50}
bursts=$(( arrivals > 20 ? 20 : arrivals ))
for program in window_hotplug watch_hotplug silent_device skorvalin-cli; do
    [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build the bench preset first." >&2; exit 1; }
done

export QT_QPA_PLATFORM=offscreen LC_ALL=C
status=0
run() { "$@" || { echo "FAILED: ${*#"$bin/"}" >&2; status=1; }; }

run "$bin/window_hotplug" usb "$arrivals"
run "$bin/window_hotplug" file "$arrivals"
run "$bin/watch_hotplug" single "$arrivals"
run "$bin/watch_hotplug" burst usb "$bursts"
run "$bin/watch_hotplug" burst file "$bursts"
run "$bin/watch_hotplug" soak "$cycles"
run "$bin/silent_device" "$bursts"
exit "$status"
