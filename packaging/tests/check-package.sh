#!/usr/bin/env bash
# Checks the Debian package: its control data and contents, lintian and its
# hardening tags, the watch service's unit (systemd-analyze verify and its
# exposure) and the journal catalog; as root, the maintainer scripts in a
# private copy of /etc; and, as root on a machine without Skorvalin
# installed, a real round trip through apt: install, run, give access with
# setup-access, check with doctor and the service's account and unit, upgrade
# with edited settings, remove, purge.
#   check-package.sh PACKAGE.deb
# Set SKORVALIN_SKIP_APT_CHECK=1 to leave the system's packages alone.
set -euo pipefail

deb=$(readlink -f "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libusb-1.0-0 qt6-qpa-plugins adduser; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$work" ./conffiles ./postinst ./prerm ./postrm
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
            ./usr/share/man/man5/skorvalin-catalogue.5.gz ./usr/share/man/man5/TVRDEV.ini.5.gz \
            ./usr/share/man/man5/skorvalin-devices.5.gz \
            ./usr/share/bash-completion/completions/skorvalin-cli \
            ./usr/share/zsh/vendor-completions/_skorvalin-cli \
            ./usr/share/fish/vendor_completions.d/skorvalin-cli.fish \
            ./usr/share/skorvalin/schema/list.json ./usr/share/skorvalin/schema/get-speed.json \
            ./usr/share/skorvalin/schema/set-speed.json ./usr/share/skorvalin/schema/watch.json \
            ./usr/share/skorvalin/schema/doctor.json \
            ./usr/share/doc/skorvalin/README.md ./usr/share/doc/skorvalin/examples/devices-annotated.ini \
            ./usr/share/doc/skorvalin/examples/TVRDEV.ini \
            ./usr/lib/systemd/system/skorvalin-watch@.service ./usr/lib/systemd/catalog/skorvalin.catalog \
            ./usr/share/doc/skorvalin/copyright ./usr/share/doc/skorvalin/changelog.Debian.gz; do
    grep -qF " $path" <<<"$contents" || fail "the package lacks $path"
done
# The placeholder rule grants nothing; only the rule setup-access writes does.
dpkg-deb -x "$deb" "$work/tree"
! grep -q '^[^#]' "$work/tree/usr/lib/udev/rules.d/70-skorvalin.rules" || fail "the packaged rule grants access by itself"
for program in "$work"/tree/usr/lib/*/skorvalin/skorvalin "$work"/tree/usr/lib/*/skorvalin/skorvalin-cli; do
    ! readelf -S "$program" | grep -qE '\.(symtab|debug_)' || fail "$(basename "$program") is not stripped"
done
status=0; findings=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings: $findings"
# Built with Debian's hardening flags: no hardening tag at any level. And
# every override is needed: one that nothing needs hides nothing, and says
# something of the package that is not so.
everything=$(lintian --display-level '>=pedantic' --display-experimental "$deb" 2>&1 || true)
hardening=$(grep ': hardening-' <<<"$everything" || true)
[ -z "$hardening" ] || fail "lintian finds hardening missing: $hardening"
unused=$(grep ': unused-override ' <<<"$everything" || true)
[ -z "$unused" ] || fail "lintian overrides that nothing needs: $unused"
echo "package contents are as expected, and lintian is content"

# The watch service's unit as the package has it. verify checks that the
# command and the manual page it names exist: here, those of the package.
unit=$work/tree/usr/lib/systemd/system/skorvalin-watch@.service
mkdir "$work/unit"
sed "s|^ExecStart=/usr/bin/|ExecStart=$work/tree/usr/bin/|" "$unit" > "$work/unit/skorvalin-watch@.service"
grep -qx "ExecStart=$work/tree/usr/bin/skorvalin-cli watch --set %i --journal" "$work/unit/skorvalin-watch@.service" \
    || fail "the unit does not run skorvalin-cli watch --set %i --journal: $(grep ExecStart "$unit")"
verified=$(cd "$work/unit" && MANPATH=$work/tree/usr/share/man systemd-analyze verify skorvalin-watch@full.service 2>&1) \
    || fail "systemd-analyze verify: $verified"
# Hardened as far as USB and hotplug allow: exposure 2.5 at most, "OK".
exposure_of() {  # UNIT_DIR
    local report
    report=$(cd "$1" && systemd-analyze security --offline=true skorvalin-watch@full.service 2>&1) \
        || fail "systemd-analyze security: $report"
    sed -n 's/.*Overall exposure level for skorvalin-watch@full\.service: \([0-9.]*\).*/\1/p' <<<"$report"
}
exposure=$(exposure_of "$work/unit")
[ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.5) }' || fail "the unit's exposure is ${exposure:-unknown}, above 2.5"
grep -qx 'WantedBy=multi-user.target' "$unit" && grep -qx 'User=skorvalin' "$unit" \
    || fail "the unit is not started at boot as user skorvalin"
echo "systemd-analyze verifies the watch service's unit; its exposure is $exposure"

# The catalog that explains the service's journal entries: journalctl reads
# it into a database of the package's tree alone.
journalctl --root="$work/tree" --update-catalog || fail "journalctl cannot read the package's catalog"
catalog=$(journalctl --root="$work/tree" --list-catalog)
for id in 3ef604b4bc5740f18e334b8383162b6e 332d8b9560064225a5a02d10654e7335 b709c9bb25a947a0aa96f7c7292f49b8 \
          ed1708951ceb423181e6a7af53519ec5; do
    grep -q "^$id skorvalin: " <<<"$catalog" || fail "the catalog does not explain $id: $catalog"
done
echo "journalctl reads the catalog, which explains every kind of entry"

# The service's account, as the maintainer scripts make it: a system user
# and group of that name, no login, no home.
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

# The maintainer scripts run on the machine only within the apt round trip.
# Here they run in a private mount namespace, over a copy of /etc, with a
# /run of their own, where no udev or systemd runs, and /var/log and
# /var/mail of their own: the account, the rule and the links they make or
# remove are the copy's. The package's own skorvalin-cli writes the rule.
maintainer_scripts() {
    # What a script says goes to apt's log; here, only with its failure.
    script() { local said; said=$(sh "$work/$1" "${@:2}" 2>&1) || fail "$* failed: $said"; }
    cp -a /etc "$work/etc"
    mount --bind "$work/etc" /etc
    mount -t tmpfs tmpfs /run
    mount -t tmpfs tmpfs /var/log
    [ ! -d /var/mail ] || mount -t tmpfs tmpfs /var/mail
    export PATH=$work/tree/usr/bin:$PATH
    local rule=/etc/udev/rules.d/70-skorvalin.rules wants=/etc/systemd/system/multi-user.target.wants
    holder=  # a process that runs as the account, ended with the namespace's shell whatever happens
    trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null' EXIT
    # Where Skorvalin is installed, the copy starts without it: its account
    # is renamed, so that the one made here takes another ID than the
    # installed service's processes, and its rule and links go.
    sed -i 's/^skorvalin:/skorvalin-installed:/' /etc/passwd /etc/shadow /etc/group /etc/gshadow
    rm -f "$rule" /etc/systemd/system/*.wants/skorvalin-watch@*.service
    mkdir -p /etc/skorvalin /etc/udev/rules.d "$wants"
    printf '[USB]\nVendorIDs=f0f0\n' > /etc/skorvalin/TVRDEV.ini

    script postinst configure
    check_account
    grep -q 'ATTR{idVendor}=="f0f0", TAG+="uaccess", GROUP="skorvalin", MODE="0660"' "$rule" \
        || fail "postinst did not write the rule with the group: $(cat "$rule")"
    local uid; uid=$(id -u skorvalin)
    script postinst configure 1.0.0-1
    [ "$(id -u skorvalin)" = "$uid" ] || fail "an upgrade made the account again"
    script prerm remove
    script postrm remove
    check_account
    [ -e "$rule" ] || fail "removal took the rule"

    # Purged while a process runs as the account: the account stays, named.
    ln -s /usr/lib/systemd/system/skorvalin-watch@.service "$wants/skorvalin-watch@full.service"
    ln -s /usr/lib/systemd/system/other.service "$wants/other.service"
    setpriv --reuid=skorvalin --regid=skorvalin --clear-groups tail -f /dev/null &
    holder=$!
    local said
    said=$(sh "$work/postrm" purge 2>&1) || fail "postrm purge failed with the account in use: $said"
    [[ $said == *"account skorvalin is in use"* ]] && getent passwd skorvalin >/dev/null \
        || fail "postrm purge with the account in use said: $said"
    kill "$holder"
    wait "$holder" || true
    holder=
    script postrm purge
    no_account || fail "purge left the account: $(getent passwd skorvalin; getent group skorvalin)"
    [ ! -e "$rule" ] || fail "purge left the rule"
    [ ! -L "$wants/skorvalin-watch@full.service" ] || fail "purge left the service enabled"
    [ -L "$wants/other.service" ] || fail "purge took another unit's link"
    script postrm purge  # with the account gone already

    # A group made beforehand, for the operators, becomes the account's.
    groupadd --system skorvalin
    script postinst configure
    check_account
    script postrm purge
    no_account || fail "purge left the account made in a group made beforehand"
}
for script in postinst prerm postrm; do
    sh -n "$work/$script" || fail "$script is not a shell script"
done
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
    (export -f maintainer_scripts check_account no_account fail
     work=$work unshare --mount --propagation private bash -euo pipefail -c maintainer_scripts) \
        || fail "the maintainer scripts in a private root"
    echo "the maintainer scripts make and remove the account, the rule and the service's links, in a private root"
else
    echo "skipping the maintainer scripts (needs root and a private mount namespace)"
fi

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
no_account || fail "an account skorvalin is there before the package is"
wants=/etc/systemd/system/multi-user.target.wants
[ ! -e "$wants/skorvalin-watch@full.service" ] || fail "the watch service is enabled before the package is there"

apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Dpkg::Options::=--force-confold "$@" >/dev/null; }
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q skorvalin >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

apt_install "$deb"
devices=$work/devices.ini
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n' > "$devices"
list() { (cd / && TVRDEV_SIMULATE=$devices LC_ALL=C skorvalin-cli list); }
[ "$(list)" = "Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00AB)" ] || fail "installed skorvalin-cli: $(list)"
files=$(dpkg -L skorvalin)

# The service's account, and the unit where it is installed, with the
# command and the manual page it names.
check_account
verified=$(cd / && systemd-analyze verify skorvalin-watch@full.service 2>&1) \
    || fail "systemd-analyze verify on the installed unit: $verified"
exposure=$(exposure_of /)
[ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.5) }' \
    || fail "the installed unit's exposure is ${exposure:-unknown}, above 2.5"
if [ -d /run/systemd/system ]; then
    # A station: set going now and at every boot, as the service's account.
    # Where watch cannot watch (no USB here), it ends with 3 and says why.
    service=skorvalin-watch@full.service
    systemctl enable --now "$service" || fail "systemctl enable --now $service: $(systemctl status "$service")"
    pid=$(systemctl show -p MainPID --value "$service")
    user=$(ps -o user= -p "$pid" 2>/dev/null || true)
    systemctl stop "$service"
    ended=$(systemctl show -p ExecMainStatus --value "$service")
    if [ "$user" = skorvalin ] && [ "$(systemctl show -p Result --value "$service")" = success ]; then
        echo "systemd runs the watch service as skorvalin, and stopping it is no failure"
    elif [ "$ended" = 3 ]; then
        echo "the watch service cannot watch here and says so: $(journalctl -u "$service" -n 3 -o cat)"
    else
        fail "the watch service ran as '$user' and ended with $ended: $(systemctl status "$service")"
    fi
else
    # No systemd runs here: enabled all the same, for the purge to undo.
    systemctl enable skorvalin-watch@full.service 2>/dev/null || fail "systemctl enable without systemd running"
    [ -L "$wants/skorvalin-watch@full.service" ] || fail "systemctl enable made no link in $wants"
fi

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
grep -q '^passed  udev-rule: "/etc/udev/rules.d/70-skorvalin.rules" gives access to f0f0, to the user at the machine and the group skorvalin$' <<<"$report" \
    || fail "doctor does not see the rule: $report"
report=$(doctor --json) || true
grep -q '"check": "udev-rule"' <<<"$report" || fail "doctor --json lacks the rule's check: $report"

# What udev makes of a device of the maker's and of another vendor, under
# umockdev in a private /run, so that the system's own udev database is left alone.
udev_test() {
    printf 'P: /devices/usb1/1-1\nN: bus/usb/001/002\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: MAJOR=189\nE: MINOR=1\nA: idVendor=%s\\n\n' \
        "$1" > "$work/device.umockdev"
    unshare --mount sh -c 'mount -t tmpfs tmpfs /run && umockdev-run -d "$1" -- udevadm test /sys/devices/usb1/1-1' \
        sh "$work/device.umockdev" 2>&1
}
# The tags, and the group and mode that the rule gives the device node.
udev_access() {
    sed -n -e 's/^CURRENT_TAGS=/tags /p' -e 's/.*70-skorvalin\.rules:[0-9]* \(GROUP\|MODE\) \([0-9]*\)$/\1 \2/p' <<<"$1" | tr '\n' ' '
}
if command -v umockdev-run >/dev/null && unshare --mount true 2>/dev/null; then
    access=$(udev_access "$(udev_test f0f0)")
    [[ $access == *:uaccess:* && $access == *"GROUP $(getent group skorvalin | cut -d: -f3) MODE 0660"* ]] \
        || fail "udevadm test does not give the maker's device uaccess and the group's read and write: '$access'"
    access=$(udev_access "$(udev_test 0f0f)")
    [[ $access != *:uaccess:* && $access != *GROUP* ]] || fail "udevadm test gives another vendor's device access: '$access'"
    echo "udevadm test: the rule gives the maker's device uaccess and group skorvalin, and leaves another vendor's alone"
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
no_account || fail "purge left the account: $(getent passwd skorvalin; getent group skorvalin)"
left=$(find /etc/systemd/system /var/lib -name 'skorvalin*' 2>/dev/null)
[ -z "$left" ] || fail "purge left the service's state: $left"
while IFS= read -r path; do
    [ -d "$path" ] || [ ! -e "$path" ] || fail "purge left $path"
done <<<"$files"
echo "apt installs, runs, gives access, enables the service, upgrades, removes and purges the package"
