#!/usr/bin/env bash
# Checks the Debian package: its control data and contents, lintian, and, as
# root on a machine without Skorvalin installed, a real round trip through
# apt: install, run, give access with setup-access, check with doctor, upgrade
# with edited settings, remove, purge.
#   check-package.sh PACKAGE.deb
# Set SKORVALIN_SKIP_APT_CHECK=1 to leave the system's packages alone.
set -euo pipefail

deb=$(readlink -f "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libusb-1.0-0 qt6-qpa-plugins; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$work" ./conffiles ./postinst ./postrm
for conffile in '/etc/skorvalin/Skorvalin PID.ini' /etc/skorvalin/TVRDEV.ini; do
    grep -qxF "$conffile" "$work/conffiles" || fail "$conffile is not a conffile"
done
contents=$(dpkg-deb -c "$deb")
icons=./usr/share/icons/hicolor
for path in ./usr/bin/skorvalin ./usr/bin/skorvalin-cli './etc/skorvalin/Skorvalin PID.ini' \
            ./etc/skorvalin/TVRDEV.ini ./usr/lib/udev/rules.d/70-skorvalin.rules \
            ./usr/share/applications/org.skorvalin.Skorvalin.desktop \
            ./usr/share/metainfo/org.skorvalin.Skorvalin.metainfo.xml \
            $icons/32x32/apps/org.skorvalin.Skorvalin.png $icons/48x48/apps/org.skorvalin.Skorvalin.png \
            $icons/128x128/apps/org.skorvalin.Skorvalin.png $icons/256x256/apps/org.skorvalin.Skorvalin.png \
            $icons/scalable/apps/org.skorvalin.Skorvalin.svg \
            ./usr/share/man/man1/skorvalin.1.gz ./usr/share/man/man1/skorvalin-cli.1.gz \
            ./usr/share/bash-completion/completions/skorvalin-cli \
            ./usr/share/doc/skorvalin/copyright ./usr/share/doc/skorvalin/changelog.Debian.gz; do
    grep -qF " $path" <<<"$contents" || fail "the package lacks $path"
done
# The placeholder rule grants nothing; only the rule setup-access writes does.
dpkg-deb -x "$deb" "$work/tree"
! grep -q '^[^#]' "$work/tree/usr/lib/udev/rules.d/70-skorvalin.rules" || fail "the packaged rule grants access by itself"
for program in "$work"/tree/usr/lib/*/skorvalin/skorvalin "$work"/tree/usr/lib/*/skorvalin/skorvalin-cli; do
    ! readelf -S "$program" | grep -qE '\.(symtab|debug_)' || fail "$(basename "$program") is not stripped"
done
# Maintainer scripts must be harmless where udev does not run.
sh "$work/postinst" configure && sh "$work/postrm" remove || fail "a maintainer script failed without udev"
status=0; findings=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings: $findings"
# Built with Debian's hardening flags: no hardening tag at any level.
hardening=$(lintian --display-level '>=pedantic' --display-experimental "$deb" 2>&1 | grep ': hardening-' || true)
[ -z "$hardening" ] || fail "lintian finds hardening missing: $hardening"
echo "package contents are as expected, and lintian is content"

if [ "${SKORVALIN_SKIP_APT_CHECK:-}" = 1 ] || [ "$(id -u)" -ne 0 ]; then
    echo "skipping the apt round trip (needs root; SKORVALIN_SKIP_APT_CHECK unset)"
    exit 0
fi
if dpkg-query -W -f='${Status}' skorvalin 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipping the apt round trip: skorvalin is already installed here"
    exit 0
fi
[ -d /etc/udev/rules.d ] || fail "the round trip needs udev installed (tools/install-deps test)"
rule=/etc/udev/rules.d/70-skorvalin.rules
[ ! -e "$rule" ] || fail "$rule is there before the package is"

apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Dpkg::Options::=--force-confold "$@" >/dev/null; }
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q skorvalin >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

apt_install "$deb"
devices=$work/devices.ini
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n' > "$devices"
list() { (cd / && TVRDEV_SIMULATE=$devices LC_ALL=C skorvalin-cli list); }
[ "$(list)" = "Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00AB)" ] || fail "installed skorvalin-cli: $(list)"
files=$(dpkg -L skorvalin)

# Started as the menu entry starts it.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.skorvalin.Skorvalin.desktop)
status=0
(cd / && QT_QPA_PLATFORM=offscreen TVRDEV_SIMULATE=$devices timeout 3 $exec_line 2>/dev/null) || status=$?
[ "$status" -eq 124 ] || fail "the menu entry's command ended with status $status"

# Out of the box: doctor names the missing vendor IDs, and setup-access refuses.
doctor() { (cd / && LC_ALL=C skorvalin-cli doctor "$@" 2>/dev/null); }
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
grep -q '^passed  udev-rule: "/etc/udev/rules.d/70-skorvalin.rules" gives access to f0f0$' <<<"$report" \
    || fail "doctor does not see the rule: $report"
report=$(doctor --json) || true
grep -q '"check": "udev-rule"' <<<"$report" || fail "doctor --json lacks the rule's check: $report"

# What udev makes of a device of the maker's and of another vendor, under
# umockdev in a private /run, so that the system's own udev database is left alone.
udev_tags() {
    printf 'P: /devices/usb1/1-1\nN: bus/usb/001/002\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: MAJOR=189\nE: MINOR=1\nA: idVendor=%s\\n\n' \
        "$1" > "$work/device.umockdev"
    unshare --mount sh -c 'mount -t tmpfs tmpfs /run && umockdev-run -d "$1" -- udevadm test /sys/devices/usb1/1-1' \
        sh "$work/device.umockdev" 2>/dev/null | sed -n 's/^CURRENT_TAGS=//p'
}
if command -v umockdev-run >/dev/null && unshare --mount true 2>/dev/null; then
    tags=$(udev_tags f0f0)
    [[ $tags == *:uaccess:* ]] || fail "udevadm test gives the maker's device the tags '$tags', without uaccess"
    tags=$(udev_tags 0f0f)
    [[ $tags != *:uaccess:* ]] || fail "udevadm test gives another vendor's device uaccess: '$tags'"
    echo "udevadm test: the rule tags the maker's device uaccess and leaves another vendor's alone"
else
    echo "skipping udevadm test (needs umockdev-run and a private mount namespace)"
fi

# An upgrade keeps the catalogue and the settings an administrator has edited,
# and writes the rule again from the settings.
sed -i 's/^Nom=Skorvalin Bridge 200$/Nom=Site Bridge/' '/etc/skorvalin/Skorvalin PID.ini'
sed -i 's/^VendorIDs=.*/VendorIDs=f0f0, 1209/' /etc/skorvalin/TVRDEV.ini
dpkg-deb -R "$deb" "$work/next"
version=$(dpkg-deb -f "$deb" Version)
sed -i "s/^Version: .*/Version: ${version}+upgrade1/" "$work/next/DEBIAN/control"
dpkg-deb -b "$work/next" "$work/next.deb" >/dev/null
apt_install "$work/next.deb"
[ "$(dpkg-query -W -f='${Version}' skorvalin)" = "${version}+upgrade1" ] || fail "the upgrade was not installed"
[ "$(list)" = "Site Bridge (Device #0/SN: 0000 0000 0000 00AB)" ] || fail "the edited catalogue was lost: $(list)"
grep -qx 'VendorIDs=f0f0, 1209' /etc/skorvalin/TVRDEV.ini || fail "the edited settings were lost"
grep -q 'ATTR{idVendor}=="1209"' "$rule" || fail "the upgrade did not write the rule again: $(cat "$rule")"

# A plain removal keeps the settings and the rule made from them; purging leaves nothing.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q skorvalin >/dev/null
[ -e "$rule" ] && [ -e /etc/skorvalin/TVRDEV.ini ] || fail "removal took the rule or the settings"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q skorvalin >/dev/null
[ ! -e "$rule" ] || fail "purge left $rule"
[ ! -e /etc/skorvalin ] || fail "purge left /etc/skorvalin"
while IFS= read -r path; do
    [ -d "$path" ] || [ ! -e "$path" ] || fail "purge left $path"
done <<<"$files"
echo "apt installs, runs, gives access, upgrades, removes and purges the package"
