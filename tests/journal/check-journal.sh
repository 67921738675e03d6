#!/usr/bin/env bash
# Sends watch events through the CLI's journal code to a real
# systemd-journald, started in private namespaces, and reads every field back
# with journalctl; checks that journalctl -x explains them from the package's
# catalog; then gathers them over HTTP as a line of stations would, with
# systemd-journal-upload and systemd-journal-remote, and asks the collected
# journal for a batch's failures.
#   check-journal.sh BIN_DIR CATALOG
# BIN_DIR holds journal-send. Skipped (status 77) when not root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/private-journald.sh"
enter_private_namespaces "$0" "$@"

bin=$1 catalog=$2
# What the programs do is the test's to choose, not the caller's environment's.
unset TVRDEV_SIMULATE JOURNAL_STREAM
work=$(mktemp -d)
trap 'stop_private_journald; rm -rf "$work"' EXIT
start_private_journald "$work"

# The events as `watch --json` prints them, and the human line of each.
set_event='{"deviceIndex":0,"event":"set","line":"Skorvalin Bridge 200 (Device #0/SN: 0000 001A 2B3C 4D5E)","outcome":"set","productId":"1234","productName":"Skorvalin Bridge 200","requested":{"byte":"0x80","meaning":"full speed only"},"serialNumber":"0000001A2B3C4D5E","speedMode":{"byte":"0x80","meaning":"full speed only"},"time":"2025-03-04T09:15:02Z"}'
failed_event='{"deviceIndex":1,"error":{"code":5,"text":"Input/output error"},"event":"failed","line":"Unknown PID [2001] (Device #1)","outcome":"write failed","productId":"2001","productName":null,"requested":{"byte":"0x80","meaning":"full speed only"},"serialNumber":null,"serialError":{"code":61,"text":"No data available"},"speedMode":null,"time":"2025-03-04T09:15:03Z"}'
left_event='{"deviceIndex":0,"event":"left","line":"Skorvalin Bridge 200 (Device #0/SN: 0000 001A 2B3C 4D5E)","productId":"1234","productName":"Skorvalin Bridge 200","serialNumber":"0000001A2B3C4D5E","time":"2025-03-04T09:16:00Z"}'
set_line='Skorvalin Bridge 200 (Device #0/SN: 0000 001A 2B3C 4D5E): Writing Configuration: success!'
failed_line='Unknown PID [2001] (Device #1): Writing Configuration: ERROR 5: Input/output error'
left_line='Skorvalin Bridge 200 (Device #0/SN: 0000 001A 2B3C 4D5E): unplugged'

send_samples() {
    "$bin/journal-send" "$set_line" "$set_event"
    "$bin/journal-send" "$failed_line" "$failed_event"
    "$bin/journal-send" "$left_line" "$left_event"
}

# Every field, and no other: a null in the JSON gives no field.
expect_fields() {  # EVENT EXPECTED_FIELDS < ENTRIES
    local found
    found=$(skorvalin_fields "$1")
    [ "$found" = "$(LC_ALL=C sort <<<"$2")" ] || fail "the $1 entry's fields: expected
$(LC_ALL=C sort <<<"$2")
found
$found"
}
set_fields="MESSAGE=$set_line
MESSAGE_ID=3ef604b4bc5740f18e334b8383162b6e
PRIORITY=6
SYSLOG_IDENTIFIER=skorvalin-cli
SKORVALIN_EVENT=set
SKORVALIN_OUTCOME=set
SKORVALIN_SERIAL_NUMBER=0000001A2B3C4D5E
SKORVALIN_PRODUCT_ID=1234
SKORVALIN_PRODUCT_NAME=Skorvalin Bridge 200
SKORVALIN_DEVICE_INDEX=0
SKORVALIN_REQUESTED=0x80
SKORVALIN_SPEED_MODE=0x80"
failed_fields="MESSAGE=$failed_line
MESSAGE_ID=332d8b9560064225a5a02d10654e7335
PRIORITY=3
SYSLOG_IDENTIFIER=skorvalin-cli
SKORVALIN_EVENT=failed
SKORVALIN_OUTCOME=write failed
SKORVALIN_PRODUCT_ID=2001
SKORVALIN_DEVICE_INDEX=1
SKORVALIN_REQUESTED=0x80
SKORVALIN_ERROR_CODE=5
SKORVALIN_ERROR_TEXT=Input/output error"
left_fields="MESSAGE=$left_line
MESSAGE_ID=b709c9bb25a947a0aa96f7c7292f49b8
PRIORITY=5
SYSLOG_IDENTIFIER=skorvalin-cli
SKORVALIN_EVENT=left
SKORVALIN_SERIAL_NUMBER=0000001A2B3C4D5E
SKORVALIN_PRODUCT_ID=1234
SKORVALIN_PRODUCT_NAME=Skorvalin Bridge 200
SKORVALIN_DEVICE_INDEX=0"
expect_entries() {  # ENTRIES WHERE
    [ "$(jq -s length <<<"$1")" -eq 3 ] || fail "$2: not one entry per event: $1"
    expect_fields set "$set_fields" <<<"$1"
    expect_fields failed "$failed_fields" <<<"$1"
    expect_fields left "$left_fields" <<<"$1"
}

batch_start=$(date -u '+%Y-%m-%d %H:%M:%S UTC')
entries=$(journal_entries_of send_samples) || fail "journal-send failed: $entries"
expect_entries "$entries" "the station's journal"
echo "journald keeps one entry per event with every field"

# journalctl -x explains each kind of event from the catalog, the entry's own
# values filled in.
use_private_catalog "$catalog" "$work"
explained=$(journalctl --directory="$JOURNAL_DIRECTORY" -x SKORVALIN_EVENT=failed)
[[ $explained == *"Subject: A device's speed mode was not set"* && $explained == *"Input/output error"* ]] \
    || fail "journalctl -x does not explain the failure: $explained"
for event in set left; do
    [[ $(journalctl --directory="$JOURNAL_DIRECTORY" -x SKORVALIN_EVENT=$event) == *"Subject: "* ]] \
        || fail "journalctl -x does not explain the $event entry"
done
echo "journalctl -x explains each entry from the catalog"

# The samples' records, gathered: uploaded over HTTP, then asked for one
# batch's failures by time and outcome.
if [ ! -x "$remote" ] || [ ! -x "$upload" ]; then
    echo "skipping the upload to a collecting journal: install systemd-journal-remote"
else
    collect_over_http "$work/collected" "$work/http" || fail "the upload failed: $(tail -n 20 "$work/http.upload" "$work/http.remote")"
    batch_end=$(date -u -d '+1 second' '+%Y-%m-%d %H:%M:%S UTC')
    collected() { journalctl --directory="$work/collected" "$@" -o json; }
    expect_entries "$(collected _TRANSPORT=journal SYSLOG_IDENTIFIER=skorvalin-cli)" "the collected journal"
    failures=$(collected --since "$batch_start" --until "$batch_end" SKORVALIN_OUTCOME="write failed")
    expect_fields failed "$failed_fields" <<<"$failures"
    earlier=$(collected --until "$(date -u -d "$batch_start - 1 hour" '+%Y-%m-%d %H:%M:%S UTC')" SKORVALIN_OUTCOME="write failed")
    [ -z "$earlier" ] || fail "an earlier batch has this batch's failure: $earlier"
    echo "systemd-journal-upload gathers the entries into systemd-journal-remote's journal, whole"
fi

# watch itself, as the service runs it, on simulated devices: a device set, one
# that fails, one that leaves, and the summary when it is stopped.
devices=$work/devices.ini
set_and_failing='[Device 0]\nProductID=0x1234\nSerialNumber=0xA1\nSpeedMode=0\n[Device 1]\nProductID=0x2001\nSerialNumber=0xB2\nFailWrite=5\n'
run_watch() {
    local pid status=0
    # shellcheck disable=SC2059 # the devices are the format
    printf "$set_and_failing" > "$devices"
    # It runs in the shell of a command substitution, which a failed check
    # ends without the script's trap: the watch must end with that shell.
    TVRDEV_SIMULATE=$devices start_owned "$bin/skorvalin-cli" watch --set full --journal \
        > "$work/watch.out" 2> "$work/watch.err"
    pid=$OWNED_PID
    wait_until grep -q "watching for devices" "$work/watch.err" || fail "watch did not start: $(cat "$work/watch.err")"
    printf '[Device 1]\nProductID=0x2001\nSerialNumber=0xB2\nFailWrite=5\n' > "$devices.new"
    mv "$devices.new" "$devices"
    wait_until grep -q "unplugged" "$work/watch.out" || fail "watch did not see the device leave: $(cat "$work/watch.out")"
    kill -TERM "$pid"
    wait "$pid" || status=$?
    [ "$status" -eq 1 ] || fail "watch ended with $status after a failed device, not 1: $(cat "$work/watch.err")"
}
entries=$(journal_entries_of run_watch) || fail "watch --journal: $entries"
has_fields() {  # EVENT FIELD... < ENTRIES
    local event=$1 found field
    shift
    found=$(skorvalin_fields "$event")
    for field in "$@"; do
        grep -qxF "$field" <<<"$found" || fail "watch's $event entry lacks $field: $found"
    done
}
has_fields set <<<"$entries" "MESSAGE=Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00A1): set to 0x80 (full speed only)" \
    PRIORITY=6 SKORVALIN_OUTCOME=set SKORVALIN_SERIAL_NUMBER=00000000000000A1 SKORVALIN_PRODUCT_ID=1234 \
    "SKORVALIN_PRODUCT_NAME=Skorvalin Bridge 200" SKORVALIN_DEVICE_INDEX=0 SKORVALIN_REQUESTED=0x80 SKORVALIN_SPEED_MODE=0x80
has_fields failed <<<"$entries" PRIORITY=3 "SKORVALIN_OUTCOME=write failed" SKORVALIN_SERIAL_NUMBER=00000000000000B2 \
    SKORVALIN_DEVICE_INDEX=1 SKORVALIN_ERROR_CODE=5 "SKORVALIN_ERROR_TEXT=Input/output error"
has_fields left <<<"$entries" PRIORITY=5 SKORVALIN_SERIAL_NUMBER=00000000000000A1 SKORVALIN_DEVICE_INDEX=0
has_fields summary <<<"$entries" SKORVALIN_HANDLED=2 SKORVALIN_FAILED=1
echo "watch --journal sends one entry per event, with every field"

# Under the service, systemd connects standard output and error to the journal
# and names that stream in JOURNAL_STREAM: watch then sends each event as an
# entry of its own, without being asked to, and prints no line beside it,
# which would reach the journal a second time as plain text. systemd-cat
# connects the stream here; the process keeps its ID through the exec, and
# each entry, of either kind, carries it.
watch_on_journal_stream() {
    # shellcheck disable=SC2059 # the devices are the format
    printf "$set_and_failing" > "$devices"
    # shellcheck disable=SC2016 # the inner shell expands them
    TVRDEV_SIMULATE=$devices systemd-cat --identifier=skorvalin-stream sh -c \
        'echo $$ > "$1"; JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2); export JOURNAL_STREAM; exec "$2" watch --set full --count 2' \
        sh "$work/stream.pid" "$bin/skorvalin-cli"
}
sync_private_journald
status=0
watch_on_journal_stream || status=$?
[ "$status" -eq 1 ] || fail "watch on the journal's stream ended with $status after a failed device, not 1"
sync_private_journald
entries=$(journalctl --directory="$JOURNAL_DIRECTORY" _PID="$(cat "$work/stream.pid")" -o json)
for event in set failed summary; do
    count=$(jq -s --arg event "$event" '[.[] | select(._TRANSPORT == "journal" and .SKORVALIN_EVENT == $event)] | length' <<<"$entries")
    [ "$count" -eq 1 ] || fail "on the journal's stream, watch sent $count $event entries, not 1: $entries"
done
plain=$(jq -r 'select(._TRANSPORT == "stdout") | .MESSAGE' <<<"$entries")
[[ $plain == *simulated* ]] || fail "watch's standard error did not reach the journal's stream: $entries"
! grep -e "set to 0x80" -e "write failed" -e "device(s) handled" <<<"$plain" \
    || fail "on the journal's stream, watch also printed its events as plain lines: $plain"
echo "watch on the journal's stream sends each event once, as an entry of its own"
