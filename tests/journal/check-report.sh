#!/usr/bin/env bash
# watch --journal sets simulated devices with a real systemd-journald, started
# in private namespaces, listening; then report counts them from that journal,
# as the machine's own journal and as a folder, and a user who may not read it
# is told who may.
#   check-report.sh BIN_DIR
# BIN_DIR holds skorvalin-cli. Skipped (status 77) when not root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/private-journald.sh"
enter_private_namespaces "$0" "$@"

bin=$1
work=$(mktemp -d)
WATCH_PID=
stop_all() {
    [ -z "$WATCH_PID" ] || stop_owned "$WATCH_PID"
    stop_private_journald
    rm -rf "$work"
}
trap stop_all EXIT
start_private_journald "$work"

# Four devices; the second fails, is unplugged and comes back to be set; the
# fourth fails for good; the first is unplugged at the end.
devices=$work/devices.ini
device() {  # INDEX SERIAL [FAULT]
    printf '[Device %s]\nProductID=0x1234\nSerialNumber=0x%s\nSpeedMode=0\n' "$1" "$2"
    [ -z "${3:-}" ] || printf '%s\n' "$3"
}
plug() {  # "INDEX SERIAL [FAULT]"...: the devices attached from now on
    local each
    for each in "$@"; do
        # shellcheck disable=SC2086 # each is the three words of device
        device $each
    done > "$devices.new"
    mv "$devices.new" "$devices"
}
has_lines() { [ "$(grep -c "$1" "$work/watch.out")" -ge "$2" ]; }  # PATTERN COUNT
wait_lines() {  # PATTERN COUNT
    wait_until has_lines "$1" "$2" || fail "watch did not write $2 lines of '$1': $(cat "$work/watch.out" "$work/watch.err")"
}

plug "0 A1" "1 B2 FailWrite=5" "2 C3" "3 D4 FailWrite=5"
# Owned: it ends with this script however the script ends.
TVRDEV_SIMULATE=$devices start_owned "$bin/skorvalin-cli" watch --set full --journal > "$work/watch.out" 2> "$work/watch.err"
WATCH_PID=$OWNED_PID
wait_until grep -q "watching for devices" "$work/watch.err" || fail "watch did not start: $(cat "$work/watch.err")"
wait_lines "ERROR 5" 2
plug "0 A1" "2 C3" "3 D4 FailWrite=5"
wait_lines unplugged 1
plug "0 A1" "1 B2" "2 C3" "3 D4 FailWrite=5"
wait_lines "set to 0x80" 3
plug "1 B2" "2 C3" "3 D4 FailWrite=5"
wait_lines unplugged 2
kill -TERM "$WATCH_PID"
wait "$WATCH_PID" || true
WATCH_PID=
sync_private_journald

station=$(hostname)
expected_total='{"devices":4,"left":2,"notSet":1,"notSetByOutcome":{"read back differs":0,"read-back failed":0,"write failed":1},"set":3}'
check_report() {  # WHAT ARGUMENTS...
    local what=$1 status=0 out
    shift
    out=$("$bin/skorvalin-cli" report --json "$@" 2> "$work/report.err") || status=$?
    [ "$status" -eq 1 ] || fail "$what: report ended with $status, not 1: $(cat "$work/report.err")"
    [ "$(jq -cS .total <<<"$out")" = "$expected_total" ] || fail "$what: the totals are $(jq -cS .total <<<"$out")"
    [ "$(jq -r '.stations | map(.station) | join(" ")' <<<"$out")" = "$station" ] || fail "$what: stations $(jq -c .stations <<<"$out")"
    [ "$(jq -r '.devicesNotSet | map("\(.serialNumber) \(.station) \(.outcome) \(.error.code)") | join(",")' <<<"$out")" \
        = "00000000000000D4 $station write failed 5" ] || fail "$what: devices not set $(jq -c .devicesNotSet <<<"$out")"
}
check_report "this machine's journal"
check_report "the journal's folder" --directory "$JOURNAL_DIRECTORY"
check_report "this station" --station "$station" --since "-1h" --until now
echo "report counts what watch --journal sent to journald: 4 devices, 3 set, 1 not set, 2 unplugged"

# Nobody else may read the system's journal; report says who may.
cp "$bin/skorvalin-cli" "$work/skorvalin-cli"
chmod 755 "$work" "$work/skorvalin-cli"
status=0
setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/skorvalin-cli" report > "$work/denied.out" 2> "$work/denied.err" \
    || status=$?
[ "$status" -eq 3 ] || fail "report without the right to read the journal ended with $status, not 3: $(cat "$work/denied.err")"
grep -q "groups adm and" "$work/denied.err" && grep -q "systemd-journal" "$work/denied.err" \
    || fail "report does not name the groups that may read the journal: $(cat "$work/denied.err")"
[ ! -s "$work/denied.out" ] || fail "report printed a report it could not make: $(cat "$work/denied.out")"
echo "report tells a user who may not read the journal which groups may"

# The folder that systemd-journal-remote writes: its files belong to its group,
# mode 0640. adm and systemd-journal do not reach them; report names the group
# that does, and a member of it reads them.
getent group systemd-journal-remote > /dev/null \
    || fail "no group systemd-journal-remote: install the Debian package systemd-journal-remote"
mkdir "$work/remote"
cp "$(find "$JOURNAL_DIRECTORY" -name '*.journal' | head -n 1)" "$work/remote/remote-station.journal"
chown root:systemd-journal-remote "$work/remote/remote-station.journal"
chmod 0640 "$work/remote/remote-station.journal"
chmod 0755 "$work/remote"
status=0
setpriv --reuid=nobody --regid=nogroup --groups adm,systemd-journal "$work/skorvalin-cli" report --directory "$work/remote" \
    > "$work/collected.out" 2> "$work/collected.err" || status=$?
[ "$status" -eq 3 ] || fail "report of a collected folder it may not read ended with $status, not 3: $(cat "$work/collected.err")"
grep -q "Permission denied" "$work/collected.err" && grep -q "group\$" "$work/collected.err" \
    && grep -q "^systemd-journal-remote: root may read them" "$work/collected.err" \
    || fail "report does not name the group of the collected files: $(cat "$work/collected.err")"
status=0
setpriv --reuid=nobody --regid=nogroup --groups systemd-journal-remote "$work/skorvalin-cli" report --json \
    --directory "$work/remote" > "$work/collected.out" 2> "$work/collected.err" || status=$?
[ "$status" -eq 1 ] && [ "$(jq -cS .total "$work/collected.out")" = "$expected_total" ] \
    || fail "a member of systemd-journal-remote did not read the collected folder ($status): $(cat "$work/collected.err")"
echo "report names the group systemd-journal-remote, whose members read the collected folder"
