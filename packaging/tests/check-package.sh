#!/usr/bin/env bash
# Checks the Debian package: its control data and contents, and, as root on a
# machine without Skorvalin installed, a real round trip through apt: install,
# run, upgrade with an edited catalogue, purge.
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
for path in ./usr/bin/skorvalin ./usr/bin/skorvalin-cli './etc/skorvalin/Skorvalin PID.ini' \
            ./etc/skorvalin/TVRDEV.ini ./usr/lib/udev/rules.d/70-skorvalin.rules \
            ./usr/share/applications/org.skorvalin.Skorvalin.desktop \
            ./usr/share/metainfo/org.skorvalin.Skorvalin.metainfo.xml \
            ./usr/share/icons/hicolor/32x32/apps/org.skorvalin.Skorvalin.png; do
    grep -qF " $path" <<<"$contents" || fail "the package lacks $path"
done
# Maintainer scripts must be harmless where udev does not run.
sh "$work/postinst" configure && sh "$work/postrm" remove || fail "a maintainer script failed without udev"
echo "package contents are as expected"

if [ "${SKORVALIN_SKIP_APT_CHECK:-}" = 1 ] || [ "$(id -u)" -ne 0 ]; then
    echo "skipping the apt round trip (needs root; SKORVALIN_SKIP_APT_CHECK unset)"
    exit 0
fi
if dpkg-query -W -f='${Status}' skorvalin 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipping the apt round trip: skorvalin is already installed here"
    exit 0
fi

apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Dpkg::Options::=--force-confold "$@" >/dev/null; }
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -q skorvalin >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

apt_install "$deb"
devices=$work/devices.ini
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n' > "$devices"
list() { (cd / && TVRDEV_SIMULATE=$devices LC_ALL=C skorvalin-cli list); }
[ "$(list)" = "Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00AB)" ] || fail "installed skorvalin-cli: $(list)"

# Started as the menu entry starts it.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.skorvalin.Skorvalin.desktop)
status=0
(cd / && QT_QPA_PLATFORM=offscreen TVRDEV_SIMULATE=$devices timeout 3 $exec_line 2>/dev/null) || status=$?
[ "$status" -eq 124 ] || fail "the menu entry's command ended with status $status"

# An upgrade keeps the catalogue an administrator has edited.
sed -i 's/^Nom=Skorvalin Bridge 200$/Nom=Site Bridge/' '/etc/skorvalin/Skorvalin PID.ini'
dpkg-deb -R "$deb" "$work/next"
version=$(dpkg-deb -f "$deb" Version)
sed -i "s/^Version: .*/Version: ${version}+upgrade1/" "$work/next/DEBIAN/control"
dpkg-deb -b "$work/next" "$work/next.deb" >/dev/null
apt_install "$work/next.deb"
[ "$(dpkg-query -W -f='${Version}' skorvalin)" = "${version}+upgrade1" ] || fail "the upgrade was not installed"
[ "$(list)" = "Site Bridge (Device #0/SN: 0000 0000 0000 00AB)" ] || fail "the edited catalogue was lost: $(list)"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q skorvalin >/dev/null
[ ! -e /etc/skorvalin ] || fail "purge left /etc/skorvalin"
echo "apt installs, runs, upgrades and purges the package"
