# A real systemd-journald for a test, without a running systemd and without
# touching the machine's own journal. Source this file, then:
#
#   enter_private_namespaces "$0" "$@"   # first thing: runs the script again in its own namespaces
#   start_private_journald "$work"       # "$work": the test's own folder
#   entries=$(journal_entries_of COMMAND ARGS...)
#
# The namespaces are a mount namespace, in which journald's sockets, its
# configuration, its journal files and the catalog database are tmpfs mounts
# of their own, and a network namespace, whose loopback nobody else reaches.
# Needs root; without it, or where namespaces cannot be made, the script
# ends with status 77, which ctest reports as skipped.

journald=/lib/systemd/systemd-journald
. "$(dirname "${BASH_SOURCE[0]}")/../support/owned-processes.sh"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/../support/wait-until.sh"

enter_private_namespaces() {
    [ -z "${SKORVALIN_PRIVATE_NAMESPACES:-}" ] || return 0
    [ "$(id -u)" -eq 0 ] || skip "a private journald needs root, for mount and network namespaces of its own"
    [ -x "$journald" ] || skip "$journald is not installed (Debian package systemd)"
    unshare --mount --net --propagation private true 2>/dev/null || skip "no private namespaces can be made here"
    SKORVALIN_PRIVATE_NAMESPACES=1 exec unshare --mount --net --propagation private "$@"
}

# Starts journald on volatile storage; sets JOURNAL_DIRECTORY, the folder for
# journalctl --directory, and JOURNALD_PID.
start_private_journald() {
    local work=$1 dropins
    [ -n "${SKORVALIN_PRIVATE_NAMESPACES:-}" ] || fail "start_private_journald outside the private namespaces"
    mount -t tmpfs tmpfs /run/systemd
    mkdir /run/systemd/journal
    mount -t tmpfs tmpfs /run/log
    mount -t tmpfs tmpfs /var/log
    # Only this configuration holds: nothing is read from or sent to the
    # kernel's log, syslog, the console or the terminals.
    printf '[Journal]\nStorage=volatile\nReadKMsg=no\nAudit=no\nForwardToSyslog=no\nForwardToKMsg=no\nForwardToConsole=no\nForwardToWall=no\n' \
        > "$work/journald.conf"
    if [ -e /etc/systemd/journald.conf ]; then
        mount --bind "$work/journald.conf" /etc/systemd/journald.conf
    else
        skip "no /etc/systemd/journald.conf to put the test's configuration over"
    fi
    for dropins in /etc/systemd/journald.conf.d /usr/lib/systemd/journald.conf.d /usr/local/lib/systemd/journald.conf.d; do
        [ ! -d "$dropins" ] || mount -t tmpfs tmpfs "$dropins"
    done
    # Its own messages go to its standard error, not to the kernel's log.
    SYSTEMD_LOG_TARGET=console start_owned "$journald" >"$work/journald.log" 2>&1
    JOURNALD_PID=$OWNED_PID
    JOURNAL_DIRECTORY=/run/log/journal
    wait_until journald_listens_or_ended && [ -S /run/systemd/journal/socket ] \
        || fail "journald did not start: $(cat "$work/journald.log")"
}

journald_listens_or_ended() { [ -S /run/systemd/journal/socket ] || ! kill -0 "$JOURNALD_PID" 2>/dev/null; }

# For the script's EXIT trap: the mounts end with the namespace, the daemons do not.
stop_private_journald() {
    local daemon
    for daemon in ${REMOTE_PID:-} ${JOURNALD_PID:-}; do
        stop_owned "$daemon"
    done
}

# Waits until journald has written every entry sent so far: it handles the
# signal after all that waits in its sockets, as `journalctl --sync` relies on.
sync_private_journald() {
    rm -f /run/systemd/journal/synced
    kill -s RTMIN+1 "$JOURNALD_PID"
    wait_until test -e /run/systemd/journal/synced || fail "journald did not sync"
}

# Runs a command with the private journald listening, then prints the
# entries sent to it through the native protocol (sd_journal_send) while the
# command ran, one JSON object per line as `journalctl -o json` gives them.
# Its status is the command's.
journal_entries_of() {
    local cursor status=0
    sync_private_journald
    # The last entry of the same match: journalctl steps over the first match
    # after a cursor whose own entry does not match.
    cursor=$(journalctl --directory="$JOURNAL_DIRECTORY" -n 1 _TRANSPORT=journal -o export | sed -n 's/^__CURSOR=//p')
    "$@" || status=$?
    sync_private_journald
    journalctl --directory="$JOURNAL_DIRECTORY" ${cursor:+--after-cursor="$cursor"} _TRANSPORT=journal -o json
    return "$status"
}

# Makes journalctl -x explain entries from CATALOG alone: its database is
# built in the test's folder WORK and put in place in this namespace only.
use_private_catalog() {
    local catalog=$1 work=$2
    mkdir -p "$work/root/usr/lib/systemd/catalog"
    cp "$catalog" "$work/root/usr/lib/systemd/catalog/"
    journalctl --root="$work/root" --update-catalog
    mount -t tmpfs tmpfs /var/lib/systemd
    mkdir /var/lib/systemd/catalog
    cp "$work/root/var/lib/systemd/catalog/database" /var/lib/systemd/catalog/
}

# The fields that this program gives an entry, from JSON lines on standard
# input, for entries of one event: NAME=value, sorted, one per line.
skorvalin_fields() {
    jq -r --arg event "$1" 'select(.SKORVALIN_EVENT == $event) | to_entries[]
        | select(.key | test("^(MESSAGE|MESSAGE_ID|PRIORITY|SYSLOG_IDENTIFIER|SKORVALIN_.*)$"))
        | "\(.key)=\(.value)"' | LC_ALL=C sort
}

# Many stations' records in one place, on the loopback of the private network:
# systemd-journal-upload sends the private journal over HTTP to
# systemd-journal-remote, which writes what it receives into OUTPUT, as a
# collecting machine would. Its status says whether the upload succeeded.
remote=/lib/systemd/systemd-journal-remote
upload=/lib/systemd/systemd-journal-upload
port=19532

remote_listens_or_ended() {
    (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null || ! kill -0 "$REMOTE_PID" 2>/dev/null
}

collect_over_http() {
    local output=$1 log=$2 status=0
    mkdir -p "$output"
    ip link set lo up
    SYSTEMD_LOG_TARGET=console start_owned "$remote" --listen-http=127.0.0.1:$port --output="$output/" >"$log.remote" 2>&1
    REMOTE_PID=$OWNED_PID
    wait_until remote_listens_or_ended && kill -0 "$REMOTE_PID" 2>/dev/null \
        || fail "systemd-journal-remote did not listen: $(cat "$log.remote")"
    sync_private_journald
    SYSTEMD_LOG_TARGET=console timeout 60 "$upload" --url=http://127.0.0.1:$port --follow=no \
        --directory="$JOURNAL_DIRECTORY" >"$log.upload" 2>&1 || status=$?
    # It writes out and closes its journal when asked to end.
    kill "$REMOTE_PID"
    wait "$REMOTE_PID" || true
    REMOTE_PID=
    return "$status"
}
