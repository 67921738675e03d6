#!/usr/bin/env bash
# Runs skorvalin-cli under usb-emulator the way the README shows, from copies
# of the built programs beside a TVRDEV.ini naming the emulated devices' vendor.
#   check-emulator.sh BIN_DIR
set -euo pipefail

bin=$1
# The copies run, so they sit in the build tree: the folder for temporary
# files may forbid running programs.
work=$(mktemp -d "$bin/check-emulator.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The devices are the emulator's, whatever the caller's environment says.
unset TVRDEV_SIMULATE JOURNAL_STREAM

cp "$bin/usb-emulator" "$bin/skorvalin-cli" "$bin/Skorvalin PID.ini" "$work/"
cd "$work"
export LC_ALL=C

status=0
./usb-emulator true 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "without a vendor ID the emulator ended with status $status"

printf '[USB]\nVendorIDs=abcd\nTimeoutMs=200\n' > TVRDEV.ini
# Device numbers follow libusb's enumeration order, which is not ours to fix.
listed=$(./usb-emulator ./skorvalin-cli list | sed 's/Device #[0-9]*/Device #N/' | sort)
expected="Skorvalin Analyser S (Device #N/SN: 0123 4567 89AB CDEF)
Skorvalin Bridge 200 (Device #N/SN: 0000 001A 2B3C 4D5E)"
[ "$listed" = "$expected" ] || fail "listed: $listed"

# One emulator session, so that the devices keep what was written.
speeds=$(./usb-emulator sh -c './skorvalin-cli set-speed --all normal >/dev/null &&
                               ./skorvalin-cli get-speed 0 && ./skorvalin-cli get-speed 1')
[ "$(grep -c '0x00 (normal operation' <<<"$speeds")" -eq 2 ] || fail "after setting: $speeds"

status=0
./usb-emulator sh -c 'exit 3' 2>/dev/null || status=$?
[ "$status" -eq 3 ] || fail "the command's status 3 came back as $status"
echo "usb-emulator runs the program against its devices"
