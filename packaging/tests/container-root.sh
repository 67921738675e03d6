#!/usr/bin/env bash
# The throwaway Debian 12 that the package check boots with systemd-nspawn:
# made once with mmdebstrap (1 to 2 minutes, from the package sources that
# apt uses here), then kept in a cache folder outside the checkout and
# reused. Nothing ever changes it: each check runs on an overlay of it. It
# holds systemd, udev, adduser, the tools the check uses inside, and the
# libraries the package depends on, so that installing the package fetches
# nothing.
#   container-root.sh    prints the root's folder, making it first if need be,
#                        or waiting for another run that is making it
# The cache folder is $SKORVALIN_CONTAINER_CACHE, else ~/.cache/skorvalin.
# Needs root and mmdebstrap.
set -euo pipefail

packages=systemd,systemd-sysv,dbus,adduser,udev,jq,umockdev,libqt6widgets6,qt6-qpa-plugins,libusb-1.0-0,libsystemd0
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${SKORVALIN_CONTAINER_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/skorvalin}
# Another list of packages makes another root.
root=$cache/debian12-$(printf %s "$packages" | sha256sum | cut -c1-12)
mkdir -p "$cache"

exec 9>"$root.lock"
if [ ! -d "$root" ]; then
    flock -w 900 9 || { echo "another run has been making $root for 15 minutes" >&2; exit 1; }
fi
if [ ! -d "$root" ]; then
    rm -rf "$root.partial"
    # In a mount namespace of its own, so that no mount made for the making
    # outlives it, however it ends. The package lists stay, for apt inside.
    if ! unshare --mount --propagation private \
            mmdebstrap --variant=minbase --include="$packages" --skip=cleanup/apt/lists \
            bookworm "$root.partial" > "$root.log" 2>&1; then
        tail -n 20 "$root.log" >&2
        echo "mmdebstrap could not make the container's root; its whole output is in $root.log" >&2
        exit 1
    fi
    mv "$root.partial" "$root"
fi

exec 9>&-

# The roots of other lists of packages are older ones: each holds a few
# hundred megabytes, so they go, unless a run is using one (a run holds the
# root's lock while it makes it, and shares it while it boots it).
for other in "$cache"/debian12-*; do
    case $other in "$root"*|*.lock|*.log|*.partial) continue ;; esac
    [ -d "$other" ] || continue
    (
        flock -n 9 || exit 0
        rm -rf "$other" "$other.partial" "$other.log"
    ) 9>"$other.lock"
done
echo "$root"
