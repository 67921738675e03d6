# Whether an installed window program starts and keeps running. Source this
# file, wait-until.sh and owned-processes.sh, then:
#
#   said=$(window_follows_edits DEVICE_FILE COMMAND...) || fail "$said"
#
# runs COMMAND offscreen on the simulated devices of DEVICE_FILE (which it
# edits), waits until the program has read them, then plugs in a device
# with a mistyped key and waits until the program names the key on standard
# error, which only a program that follows the file does. It then ends the program with
# SIGTERM, which must find it still running. Each wait has a deadline, and
# the program is ended on every path.

window_follows_edits() {
    local devices=$1 said pid status=0
    shift
    said=$(mktemp)
    QT_QPA_PLATFORM=offscreen TVRDEV_SIMULATE=$devices start_owned "$@" >/dev/null 2>"$said"
    pid=$OWNED_PID
    window_said() { grep -q "$1" "$said" || ! kill -0 "$pid" 2>/dev/null; }
    wait_until window_said 'The devices are simulated' || true
    printf '[Device 31]\nProductID=0x1234\nSerialNumber=0x31\nFailWrte=13\n' >> "$devices"
    wait_until window_said 'ignored FailWrte=13' || true
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" || status=$?
    if [ "$status" -ne 143 ] || ! grep -q 'ignored FailWrte=13' "$said"; then
        echo "the window program ended with status $status before it was stopped, or did not follow an edit of its device file: $(cat "$said")"
        rm -f "$said"
        return 1
    fi
    rm -f "$said"
}
