#!/usr/bin/env bash
# The window under Wayland: started under a headless weston, it lists the
# simulated devices, says nothing but that they are simulated, and follows
# an edit of the device file. What it lists is read from outside, through
# its accessibility tree (AT-SPI on a D-Bus session of the test's own), as a
# screen reader reads it. The headless compositor gives no input device, so
# clicks stay with the offscreen tests.
#   check-window-wayland.sh BIN_FOLDER
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/wait-until.sh"
. "$here/../support/owned-processes.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in weston dbus-run-session; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps test)"
done
python3=/usr/bin/python3
"$python3" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
    || fail "no AT-SPI for Python: install gir1.2-atspi-2.0 (tools/install-deps test)"
# The session bus ends with the test, and the accessibility buses with it.
if [ -z "${SKORVALIN_SESSION_BUS:-}" ]; then
    SKORVALIN_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@" 2>&1
fi

program=$1/skorvalin
work=$(mktemp -d)
compositor= window=
end() {
    local pid
    for pid in $window $compositor; do
        stop_owned "$pid"
    done
    rm -rf "$work"
}
trap end EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY

start_owned weston --no-config --backend=headless-backend.so --socket=wayland-skorvalin --use-pixman > "$work/weston.log" 2>&1
compositor=$OWNED_PID
listens_or_ended() { [ -S "$XDG_RUNTIME_DIR/wayland-skorvalin" ] || ! kill -0 "$compositor" 2>/dev/null; }
wait_until listens_or_ended && [ -S "$XDG_RUNTIME_DIR/wayland-skorvalin" ] || fail "weston did not start: $(cat "$work/weston.log")"

devices=$work/devices.ini
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n[Device 3]\nProductID=0x1235\nSerialNumber=0xAC\n' > "$devices"
WAYLAND_DISPLAY=wayland-skorvalin QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    TVRDEV_SIMULATE=$devices LC_ALL=C start_owned "$program" > "$work/window.out" 2> "$work/window.err"
window=$OWNED_PID
lists() { "$python3" "$here/window-list.py" "$window" 30 "$@" || fail "$(cat "$work/window.err")"; }

lists "Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00AB)" "Skorvalin Bridge 200 Pro (Device #3/SN: 0000 0000 0000 00AC)"
# As an editor saves it: device 3 is unplugged and device 5 plugged in.
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n[Device 5]\nProductID=0x1234\nSerialNumber=0x55\n' > "$devices.new"
mv "$devices.new" "$devices"
lists "Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00AB)" "Skorvalin Bridge 200 (Device #5/SN: 0000 0000 0000 0055)"

said=$(grep -v '^skorvalin: The devices are simulated from ' "$work/window.err" || true)
[ -z "$said" ] || fail "the window said under Wayland: $said"
kill -0 "$window" 2>/dev/null || fail "the window ended by itself: $(cat "$work/window.err")"
echo "under Wayland, the window lists the simulated devices and follows the device file"
