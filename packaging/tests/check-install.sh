#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the installed
# programs run and find the catalogue under etc through their links.
#   check-install.sh BUILD_DIR PREFIX SYSCONF_DIR
# Where etc lies outside the prefix's top folder, as /etc does for the
# package's /usr, the links are absolute: the programs then run in a mount
# namespace of the test's own, whose /etc shows the staged files over the
# machine's, which stay as they are. Skipped (status 77) where no such
# namespace can be made.
set -euo pipefail

build=$1 prefix=$2 sysconf=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../../tests/support/wait-until.sh"
. "$(dirname "$0")/../../tests/support/owned-processes.sh"
. "$(dirname "$0")/window-runs.sh"
top() { local path=${1#/}; echo "/${path%%/*}"; }
# The programs read the installed files, whatever the caller's environment says.
unset TVRDEV_SIMULATE JOURNAL_STREAM

if [ -z "${SKORVALIN_STAGE:-}" ]; then
    # The installed programs run, so the staging folder is in the build tree:
    # the folder for temporary files may forbid running programs.
    stage=$(mktemp -d "$build/check-install.XXXXXX")
    trap 'rm -rf "$stage"' EXIT
    DESTDIR=$stage cmake --install "$build" >/dev/null
    if [ "$(top "$prefix")" != "$(top "$sysconf")" ]; then
        [ "$sysconf" = /etc ] || fail "etc at $sysconf, outside the prefix and not /etc"
        as_root=()
        [ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
        private=(unshare --mount --propagation private "${as_root[@]}")
        "${private[@]}" true 2>/dev/null || { echo "SKIPPED: no private mount namespace for the installed links to /etc"; exit 77; }
        mkdir "$stage/.etc-work"
        SKORVALIN_STAGE=$stage "${private[@]}" sh -c \
            'mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/etc,workdir=$1/.etc-work" /etc && shift && exec "$@"' \
            sh "$stage" "$0" "$@"
        exit
    fi
else
    stage=$SKORVALIN_STAGE
fi
root=$stage$prefix
# Nothing lands outside the prefix and etc.
outside=$(cd "$stage" && find . ! -type d ! -path './.etc-work/*' | grep -v -e "^\.$prefix/" -e "^\.$sysconf/" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

for program in skorvalin skorvalin-cli; do
    [ -L "$root/bin/$program" ] || fail "bin/$program is not a link"
done
# What an administrator edits; in the private namespace it is seen, and
# edited, where the programs see it.
etc=$stage$sysconf
[ -z "${SKORVALIN_STAGE:-}" ] || etc=$sysconf
catalogue="$etc/skorvalin/Skorvalin PID.ini"
[ -f "$catalogue" ] || fail "no catalogue in etc"

devices=$stage/devices.ini
printf '[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n' > "$devices"
list() { TVRDEV_SIMULATE=$devices LC_ALL=C "$root/bin/skorvalin-cli" list; }

expected="Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00AB)"
[ "$(list)" = "$expected" ] || fail "the installed catalogue was not found: $(list)"
# What an administrator edits in etc is what the programs read.
sed -i 's/^Nom=Skorvalin Bridge 200$/Nom=Edited Bridge/' "$catalogue"
[ "$(list)" = "Edited Bridge (Device #0/SN: 0000 0000 0000 00AB)" ] || fail "the edit in etc was not seen: $(list)"

# The device library reads its settings beside the program, that is from etc too.
printf '[USB]\nVendorIDs=zzzz\n' > "$etc/skorvalin/TVRDEV.ini"
settings=$(LC_ALL=C "$root/bin/skorvalin-cli" list 2>&1 >/dev/null || true)
[[ $settings == *"$sysconf/skorvalin/TVRDEV.ini\": not a vendor ID: zzzz"* ]] \
    || fail "the installed TVRDEV.ini was not read, or its place under etc not named: $settings"
[ -f "$root/lib/udev/rules.d/70-skorvalin.rules" ] || fail "no udev rule"

# The window starts offscreen and keeps running until stopped.
said=$(window_follows_edits "$devices" "$root/bin/skorvalin") || fail "$said"

desktop-file-validate "$root/share/applications/org.skorvalin.Skorvalin.desktop"
appstreamcli validate --no-net "$root/share/metainfo/org.skorvalin.Skorvalin.metainfo.xml" >/dev/null
for icon in 32x32/apps/org.skorvalin.Skorvalin.png 48x48/apps/org.skorvalin.Skorvalin.png \
            128x128/apps/org.skorvalin.Skorvalin.png 256x256/apps/org.skorvalin.Skorvalin.png \
            scalable/apps/org.skorvalin.Skorvalin.svg; do
    [ -f "$root/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
for page in man1/skorvalin.1 man1/skorvalin-cli.1 man5/skorvalin-catalogue.5 man5/TVRDEV.ini.5 man5/skorvalin-devices.5; do
    [ -f "$root/share/man/$page.gz" ] || fail "no manual page $page"
    [ -z "$(MANWIDTH=80 man -l "$root/share/man/$page.gz" 2>&1 >/dev/null)" ] || fail "man -l $page.gz complains"
done
for completion in bash-completion/completions/skorvalin-cli zsh/vendor-completions/_skorvalin-cli \
                  fish/vendor_completions.d/skorvalin-cli.fish; do
    [ -f "$root/share/$completion" ] || fail "no completion $completion"
done
for command in list get-speed set-speed watch doctor; do
    python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$root/share/skorvalin/schema/$command.json" \
        || fail "no JSON Schema for $command"
done
docs=$root/share/doc/skorvalin
for doc in README.md examples/TVRDEV.ini examples/devices-annotated.ini; do
    [ -f "$docs/$doc" ] || fail "no $doc among the documents"
done
# The annotated device file is a working one: each of its sections is a device in the list.
sections=$(grep -c '^\[Device' "$docs/examples/devices-annotated.ini")
listed=$(TVRDEV_SIMULATE=$docs/examples/devices-annotated.ini LC_ALL=C "$root/bin/skorvalin-cli" list 2>/dev/null | wc -l)
[ "$listed" -eq "$sections" ] || fail "the installed annotated device file lists $listed of its $sections devices"
echo "installed tree works"
