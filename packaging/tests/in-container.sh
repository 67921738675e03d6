#!/usr/bin/env bash
# The package's round trip, run by check-in-container.sh inside a throwaway
# Debian 12 booted with systemd as PID 1: install with apt; the account,
# /etc/skorvalin, the unit and the journal catalog; the watch service on
# simulated devices, its journal entries field by field, `journalctl -x`,
# its exposure and its restart when it cannot watch; the menu entry's
# command; doctor and setup-access; the rule under udevadm test; an upgrade
# with edited settings; removal; purges, one while the account is in use
# and one with the group made beforehand. Everything it changes is the
# container's. Reads the packages from /out and says what it found there.
set -euo pipefail

out=/out
deb=$out/skorvalin.deb next=$out/skorvalin-next.deb
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$out/wait-until.sh"
. "$out/owned-processes.sh"
. "$out/window-runs.sh"
export DEBIAN_FRONTEND=noninteractive LC_ALL=C
apt_install() {
    # The root holds the package's dependencies, so that nothing is fetched;
    # should the package have gained one, apt fetches it.
    apt-get install -y -q -o Dpkg::Options::=--force-confold "$@" >/dev/null 2>&1 \
        || { apt-get update -q >/dev/null && apt-get install -y -q -o Dpkg::Options::=--force-confold "$@" >/dev/null; }
}

rule=/etc/udev/rules.d/70-skorvalin.rules
wants=/etc/systemd/system/multi-user.target.wants
check_account() {
    local entry uid gid home shell
    entry=$(getent passwd skorvalin) || fail "no user skorvalin"
    IFS=: read -r _ _ uid gid _ home shell <<<"$entry"
    [ "$uid" -lt 1000 ] || fail "skorvalin is not a system user: $entry"
    [ "$(getent group "$gid" | cut -d: -f1)" = skorvalin ] || fail "skorvalin's group is not skorvalin: $entry"
    case $shell in /usr/sbin/nologin|/sbin/nologin|/bin/false|/usr/bin/false) ;; *) fail "skorvalin may log in: $entry" ;; esac
    [ ! -e "$home" ] || fail "skorvalin has a home: $entry"
}
no_account() { ! getent passwd skorvalin >/dev/null && ! getent group skorvalin >/dev/null; }
purged() {  # WHAT
    [ ! -e "$rule" ] || fail "$1 left $rule"
    [ ! -e /etc/skorvalin ] || fail "$1 left /etc/skorvalin"
    local left
    left=$(find /etc/systemd/system /var/lib/systemd -name 'skorvalin*' 2>/dev/null)
    [ -z "$left" ] || fail "$1 left the service's state: $left"
}

[ ! -e "$rule" ] && no_account && [ ! -e "$wants/skorvalin-watch@full.service" ] \
    || fail "the container is not clean: it has the rule, the account or the service before the package"

apt_install "$deb"
version=$(dpkg-query -W -f='${Version}' skorvalin)
files=$(dpkg -L skorvalin)
devices=/root/devices.ini
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n' > "$devices"
list() { (cd / && TVRDEV_SIMULATE=$devices skorvalin-cli list 2>/dev/null); }
[ "$(list)" = "Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00AB)" ] || fail "installed skorvalin-cli: $(list)"

# What apt installed: the account, the settings, the unit, the catalog.
check_account
for file in '/etc/skorvalin/Skorvalin PID.ini' /etc/skorvalin/TVRDEV.ini; do
    [ -f "$file" ] || fail "no $file"
    grep -qxF "$file" /var/lib/dpkg/info/skorvalin.conffiles || fail "$file is not a conffile"
done
[ "$(systemctl show -p LoadState --value skorvalin-watch@full.service)" = loaded ] \
    || fail "systemd does not know the watch service: $(systemctl status skorvalin-watch@full.service 2>&1)"
[ "$(systemctl is-enabled skorvalin-watch@full.service 2>&1)" = disabled ] || fail "the package enabled the watch service"
# Its manual page is checked outside, where man is.
verified=$(cd / && systemd-analyze verify --man=no skorvalin-watch@full.service 2>&1) || fail "systemd-analyze verify: $verified"
catalog=$(journalctl --list-catalog)
for id in 3ef604b4bc5740f18e334b8383162b6e 332d8b9560064225a5a02d10654e7335 b709c9bb25a947a0aa96f7c7292f49b8 \
          ed1708951ceb423181e6a7af53519ec5; do
    grep -q "^$id skorvalin: " <<<"$catalog" || fail "the installed catalog does not explain $id"
done
echo "apt installs the package: the account, /etc/skorvalin, the unit and the journal catalog are there"

# The service on simulated devices, given by a drop-in: two are set, one
# fails its write, one leaves, and stopping it gives the summary.
service=skorvalin-watch@full.service
station=/var/lib/skorvalin-station
mkdir -p "$station" "/etc/systemd/system/$service.d"
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xA1\nSpeedMode=0\n[Device 1]\nProductID=0x2001\nSerialNumber=0xB2\nFailWrite=5\n[Device 2]\nProductID=0x1235\nSerialNumber=0xC3\nSpeedMode=0\n' \
    > "$station/devices.ini"
chown -R skorvalin:skorvalin "$station"
printf '[Service]\nEnvironment=TVRDEV_SIMULATE=%s\nReadWritePaths=%s\n' "$station/devices.ini" "$station" \
    > "/etc/systemd/system/$service.d/simulated.conf"
systemctl daemon-reload
systemctl enable --now "$service" 2>/dev/null || fail "systemctl enable --now $service: $(systemctl status "$service" 2>&1)"
entries() { journalctl -u "$service" -o json "$@"; }
count() { [ "$(entries "SKORVALIN_EVENT=$1" | jq -s length)" -eq "$2" ]; }
wait_until count set 2 && wait_until count failed 1 \
    || fail "the service did not set two devices and fail one: $(journalctl -u "$service" -o cat)"
user=$(stat -c %U "/proc/$(systemctl show -p MainPID --value "$service")")
[ "$user" = skorvalin ] || fail "the service runs as '$user', not skorvalin"
speeds=$(TVRDEV_SIMULATE=$station/devices.ini skorvalin-cli list --speed 2>/dev/null)
[[ $speeds == *"(Device #0/SN: 0000 0000 0000 00A1): 0x80 (full speed only)"* \
   && $speeds == *"(Device #2/SN: 0000 0000 0000 00C3): 0x80 (full speed only)"* ]] \
    || fail "the service did not set the devices to full speed: $speeds"
# Device 0 leaves: the file is written in place, so that it keeps its owner.
printf '[Device 1]\nProductID=0x2001\nSerialNumber=0xB2\nFailWrite=5\n[Device 2]\nProductID=0x1235\nSerialNumber=0xC3\nSpeedMode=0x80\n' \
    > "$station/devices.ini"
wait_until count left 1 || fail "the service did not see device 0 leave: $(journalctl -u "$service" -o cat)"
systemctl stop "$service"
wait_until count summary 1 || fail "the service gave no summary when stopped: $(journalctl -u "$service" -o cat)"
[ "$(systemctl show -p Result --value "$service")" = success ] \
    || fail "stopping the service after a failed device is a failure: $(systemctl status "$service" 2>&1)"

# Each entry's fields, whole: those of the program, and no other.
fields_of() {  # EVENT
    entries "SKORVALIN_EVENT=$1" | jq -r 'to_entries[] | select(.key | test("^(SKORVALIN_|MESSAGE|PRIORITY$|SYSLOG_IDENTIFIER$)")) | "\(.key)=\(.value)"' | sort
}
expect_fields() {  # EVENT FIELDS
    local found expected
    found=$(fields_of "$1") expected=$(sort <<<"$2")
    [ "$found" = "$expected" ] || fail "the $1 entry's fields: expected
$expected
found
$found"
}
expect_fields failed "MESSAGE=Skorvalin Analyser S (Device #1/SN: 0000 0000 0000 00B2): write failed: ERROR 5: Input/output error
MESSAGE_ID=332d8b9560064225a5a02d10654e7335
PRIORITY=3
SYSLOG_IDENTIFIER=skorvalin-cli
SKORVALIN_EVENT=failed
SKORVALIN_OUTCOME=write failed
SKORVALIN_SERIAL_NUMBER=00000000000000B2
SKORVALIN_PRODUCT_ID=2001
SKORVALIN_PRODUCT_NAME=Skorvalin Analyser S
SKORVALIN_DEVICE_INDEX=1
SKORVALIN_REQUESTED=0x80
SKORVALIN_ERROR_CODE=5
SKORVALIN_ERROR_TEXT=Input/output error"
expect_fields left "MESSAGE=Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00A1): unplugged
MESSAGE_ID=b709c9bb25a947a0aa96f7c7292f49b8
PRIORITY=5
SYSLOG_IDENTIFIER=skorvalin-cli
SKORVALIN_EVENT=left
SKORVALIN_SERIAL_NUMBER=00000000000000A1
SKORVALIN_PRODUCT_ID=1234
SKORVALIN_PRODUCT_NAME=Skorvalin Bridge 200
SKORVALIN_DEVICE_INDEX=0"
set_fields=$(entries SKORVALIN_EVENT=set SKORVALIN_DEVICE_INDEX=0 | jq -r 'to_entries[] | select(.key | test("^(SKORVALIN_|MESSAGE_ID$|PRIORITY$)")) | "\(.key)=\(.value)"' | sort)
[ "$set_fields" = "$(sort <<<"MESSAGE_ID=3ef604b4bc5740f18e334b8383162b6e
PRIORITY=6
SKORVALIN_EVENT=set
SKORVALIN_OUTCOME=set
SKORVALIN_SERIAL_NUMBER=00000000000000A1
SKORVALIN_PRODUCT_ID=1234
SKORVALIN_PRODUCT_NAME=Skorvalin Bridge 200
SKORVALIN_DEVICE_INDEX=0
SKORVALIN_REQUESTED=0x80
SKORVALIN_SPEED_MODE=0x80")" ] || fail "device 0's set entry: $set_fields"
summary=$(fields_of summary)
grep -qx SKORVALIN_HANDLED=3 <<<"$summary" && grep -qx SKORVALIN_FAILED=1 <<<"$summary" \
    && grep -qx MESSAGE_ID=ed1708951ceb423181e6a7af53519ec5 <<<"$summary" || fail "the summary entry: $summary"
# Each event once: under systemd, watch writes entries, not also plain lines.
plain=$(entries _TRANSPORT=stdout | jq -r .MESSAGE)
[[ $plain != *"Device #"* ]] || fail "the service also printed plain lines to the journal: $plain"
echo "the watch service sets the simulated devices as skorvalin and records each event once, with every field"

explained=$(journalctl -x -u "$service" SKORVALIN_EVENT=failed)
[[ $explained == *"Subject: A device's speed mode was not set"* && $explained == *"error 5 (Input/output error)"* ]] \
    || fail "journalctl -x does not explain the failure: $explained"
echo "journalctl -x explains the failure from the catalog"

report=$(systemd-analyze security "$service" 2>&1) || fail "systemd-analyze security: $report"
exposure=$(sed -n "s/.*Overall exposure level for $service: \([0-9.]*\).*/\1/p" <<<"$report")
[ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 1.5) }' \
    || fail "the running system rates the service's exposure ${exposure:-unknown}, above 1.5: $(tail -n 1 <<<"$report")"
echo "systemd-analyze security rates the service's exposure $exposure"

# An instance that cannot watch (no vendor ID, no simulated file) ends with
# 3, and systemd starts it again, as Restart= says.
stuck=skorvalin-watch@normal.service
systemctl start "$stuck" 2>/dev/null || true
restarting() { [ "$(systemctl show -p SubState --value "$stuck")" = auto-restart ]; }
wait_until restarting || fail "the instance that cannot watch is not being started again: $(systemctl status "$stuck" 2>&1)"
[ "$(systemctl show -p ExecMainStatus --value "$stuck")" = 3 ] \
    || fail "the instance that cannot watch ended with $(systemctl show -p ExecMainStatus --value "$stuck"), not 3"
systemctl stop "$stuck"
echo "an instance that cannot watch ends with 3 and is started again"
# The drop-in is the test's, not the package's: purging would rightly keep it.
rm -r "/etc/systemd/system/$service.d"
systemctl daemon-reload

# Started as the menu entry starts it.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.skorvalin.Skorvalin.desktop)
# shellcheck disable=SC2086 # the entry's command is split as the desktop splits it
said=$(cd / && window_follows_edits "$devices" $exec_line) || fail "the menu entry's command: $said"
echo "the menu entry's command starts the window, which follows the device file"
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n' > "$devices"

# Out of the box: doctor names the missing vendor IDs, and setup-access refuses.
doctor() { (cd / && skorvalin-cli doctor "$@" 2>/dev/null); }
status=0; report=$(doctor) || status=$?
[ "$status" -eq 1 ] && grep -q '^FAILED  vendor-ids: no vendor ID is set' <<<"$report" || fail "doctor without vendor IDs: $report"
status=0; skorvalin-cli setup-access >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] && [ ! -e "$rule" ] || fail "setup-access without vendor IDs ended with $status"

# Step 1 of the README: the vendor IDs. Step 2: setup-access, which without root only says what it would do.
sed -i 's/^VendorIDs=.*/VendorIDs=f0f0/' /etc/skorvalin/TVRDEV.ini
status=0; said=$(setpriv --reuid=65534 --regid=65534 --clear-groups skorvalin-cli setup-access 2>/dev/null) || status=$?
[ "$status" -eq 2 ] && [ ! -e "$rule" ] && [[ $said == *'ATTR{idVendor}=="f0f0"'* ]] \
    || fail "setup-access without root ended with $status: $said"
skorvalin-cli setup-access >/dev/null || fail "setup-access as root failed"
grep -qxF 'SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="f0f0", TAG+="uaccess", GROUP="skorvalin", MODE="0660"' "$rule" \
    || fail "the rule written does not give access to f0f0: $(cat "$rule")"
[ "$(grep -c '^[^#]' "$rule")" -eq 1 ] || fail "the rule gives access to more than the set vendor ID"
report=$(doctor) || true
grep -q '^passed  udev-rule: "/etc/udev/rules.d/70-skorvalin.rules" gives access to f0f0, to the user at the machine and the group skorvalin$' <<<"$report" \
    || fail "doctor does not see the rule: $report"
report=$(doctor --json) || true
[ "$(jq -r '.checks[] | select(.check == "udev-rule") | .state' <<<"$report")" = passed ] || fail "doctor --json lacks the rule's check: $report"
echo "doctor and setup-access take the set-up step by step"

# What udev makes of a device of the maker's and of another vendor, under umockdev.
udev_access() {  # VENDOR_ID: the tags, and the group and mode that the rule gives the device node
    printf 'P: /devices/usb1/1-1\nN: bus/usb/001/002\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: MAJOR=189\nE: MINOR=1\nA: idVendor=%s\\n\n' \
        "$1" > /root/device.umockdev
    umockdev-run -d /root/device.umockdev -- udevadm test /sys/devices/usb1/1-1 2>&1 \
        | sed -n -e 's/^CURRENT_TAGS=/tags /p' -e 's/.*70-skorvalin\.rules:[0-9]* \(GROUP\|MODE\) \([0-9]*\)$/\1 \2/p' | tr '\n' ' '
}
access=$(udev_access f0f0)
[[ $access == *:uaccess:* && $access == *"GROUP $(getent group skorvalin | cut -d: -f3) MODE 0660"* ]] \
    || fail "udevadm test does not give the maker's device uaccess and the group's read and write: '$access'"
access=$(udev_access 0f0f)
[[ $access != *:uaccess:* && $access != *GROUP* ]] || fail "udevadm test gives another vendor's device access: '$access'"
echo "udevadm test: the rule gives the maker's device uaccess and group skorvalin, and leaves another vendor's alone"

# An upgrade keeps the catalogue and the settings an administrator has edited,
# and writes the rule again from the settings.
sed -i 's/^Nom=Skorvalin Bridge 200$/Nom=Site Bridge/' '/etc/skorvalin/Skorvalin PID.ini'
sed -i 's/^VendorIDs=.*/VendorIDs=f0f0, 1209/' /etc/skorvalin/TVRDEV.ini
uid=$(id -u skorvalin)
apt_install "$next"
[ "$(id -u skorvalin)" = "$uid" ] || fail "the upgrade made the account again"
[ "$(dpkg-query -W -f='${Version}' skorvalin)" = "${version}+upgrade1" ] || fail "the upgrade was not installed"
[ "$(list)" = "Site Bridge (Device #0/SN: 0000 0000 0000 00AB)" ] || fail "the edited catalogue was lost: $(list)"
grep -qx 'VendorIDs=f0f0, 1209' /etc/skorvalin/TVRDEV.ini || fail "the edited settings were lost"
grep -q 'ATTR{idVendor}=="1209"' "$rule" || fail "the upgrade did not write the rule again: $(cat "$rule")"
echo "an upgrade keeps the edited catalogue and settings and writes the rule again"

# A plain removal keeps the settings, the rule made from them, the account
# and the service's enablement.
apt-get remove -y -q skorvalin >/dev/null
[ -e "$rule" ] && [ -e /etc/skorvalin/TVRDEV.ini ] && [ -L "$wants/$service" ] || fail "removal took the rule, the settings or the enablement"
check_account

# Purged while a process runs as the account: the account stays, named;
# the rest goes, but another unit's link stays.
ln -s /usr/lib/systemd/system/other.service "$wants/other.service"
setpriv --reuid=skorvalin --regid=skorvalin --clear-groups sleep infinity &
holder=$!
said=$(apt-get purge -y -q skorvalin 2>&1) || { kill "$holder"; fail "purge with the account in use failed: $said"; }
kill "$holder"
wait "$holder" 2>/dev/null || true
[[ $said == *"account skorvalin is in use"* ]] && getent passwd skorvalin >/dev/null \
    || fail "purge with the account in use said: $said"
purged "purge with the account in use"
[ -L "$wants/other.service" ] || fail "purge took another unit's link"
rm "$wants/other.service"
# Installed again over the account that was kept, then purged.
apt_install "$deb"
check_account
apt-get purge -y -q skorvalin >/dev/null 2>&1
no_account || fail "purge left the account: $(getent passwd skorvalin; getent group skorvalin)"
purged purge
while IFS= read -r path; do
    [ -d "$path" ] || [ ! -e "$path" ] || fail "purge left $path"
done <<<"$files"

# A group made beforehand, for the operators, becomes the account's.
groupadd --system skorvalin
apt_install "$deb"
check_account
apt-get purge -y -q skorvalin >/dev/null 2>&1
no_account || fail "purge left the account made in a group made beforehand"
echo "removal keeps what the administrator set up; purges leave nothing, and keep an account in use"
