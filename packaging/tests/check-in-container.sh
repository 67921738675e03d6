#!/usr/bin/env bash
# The package and its watch service under a real systemd: boots a throwaway
# Debian 12 (container-root.sh) with systemd-nspawn, on an overlay of the
# cached root that lives in a private mount namespace and goes with it, so
# that each run starts clean and nothing outside the container changes.
# There in-container.sh installs the package with apt, runs the service on
# simulated devices, upgrades the package and purges it.
#   check-in-container.sh PACKAGE.deb
# Skipped, saying why, without root or where systemd-nspawn cannot start;
# with SKORVALIN_NO_SKIP set (tools/test as root), that fails instead.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
deb=$(readlink -f "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() {
    [ -z "${SKORVALIN_NO_SKIP:-}" ] || fail "the package under systemd in a container cannot run: $*"
    echo "skipping the package under systemd in a container: $*"
    exit 0
}

[ "$(id -u)" -eq 0 ] || skip "systemd-nspawn needs root"
for tool in systemd-nspawn mmdebstrap; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps test)"
done
unshare --mount --propagation private true 2>/dev/null || skip "no private mount namespace can be made here"
root=$("$here/container-root.sh") || fail "no root for the container"
# Shared while it boots, so that no run prunes it meanwhile (container-root.sh).
exec 9<"$root.lock"
flock -s 9

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out" "$work/layers"
cp "$deb" "$work/out/skorvalin.deb"
cp "$here/in-container.sh" "$here/window-runs.sh" "$here/../../tests/support/wait-until.sh" \
   "$here/../../tests/support/owned-processes.sh" "$work/out/"
# The same package once more under a later version, to upgrade to.
dpkg-deb -R "$deb" "$work/next"
sed -i "s/^Version: .*/&+upgrade1/" "$work/next/DEBIAN/control"
dpkg-deb -b "$work/next" "$work/out/skorvalin-next.deb" >/dev/null

# systemd boots the container, runs the check as a unit of its own once it
# is up, and powers off; the check's log and status land in /out.
boot() {
    local merged=$work/layers/merged
    mount -t tmpfs tmpfs "$work/layers"
    mkdir "$work/layers/upper" "$work/layers/work" "$merged"
    mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/layers/upper,workdir=$work/layers/work" "$merged"
    printf '%s\n' '[Unit]' 'After=multi-user.target' '[Service]' 'Type=oneshot' 'StandardOutput=null' \
        "ExecStart=/bin/sh -c 'touch /out/booted; /out/in-container.sh > /out/check.log 2>&1; echo \$? > /out/status; systemctl poweroff'" \
        > "$merged/etc/systemd/system/package-check.service"
    mkdir -p "$merged/etc/systemd/system/multi-user.target.wants"
    ln -s ../package-check.service "$merged/etc/systemd/system/multi-user.target.wants/package-check.service"
    timeout -k 20 600 systemd-nspawn --quiet --directory="$merged" --boot --register=no --keep-unit \
        --machine="skorvalin-check-$$" --bind="$work/out:/out" < /dev/null > "$work/boot.log" 2>&1
}
export -f boot
status=0
work=$work root=$root unshare --mount --propagation private bash -euo pipefail -c boot || status=$?

if [ ! -e "$work/out/booted" ]; then
    [ "$status" -ne 124 ] || fail "the container did not boot within 10 minutes: $(tail -n 30 "$work/boot.log")"
    skip "systemd-nspawn cannot start the container here ($status): $(tail -n 5 "$work/boot.log")"
fi
cat "$work/out/check.log" 2>/dev/null || true
[ -e "$work/out/status" ] || fail "the check in the container did not finish (systemd-nspawn: $status): $(tail -n 30 "$work/boot.log")"
[ "$(cat "$work/out/status")" = 0 ] || fail "the package under systemd in a container"
echo "the package and its service pass under systemd in a container"
