#!/usr/bin/env bash
# Installs the build into a staging folder and checks that the installed
# programs run and find the catalogue under etc through their links.
#   check-install.sh BUILD_DIR PREFIX SYSCONF_DIR
set -euo pipefail

build=$1 prefix=$2 sysconf=$3
# The installed programs run, so the staging folder is in the build tree:
# the folder for temporary files may forbid running programs.
stage=$(mktemp -d "$build/check-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
# The programs read the installed files, whatever the caller's environment says.
unset TVRDEV_SIMULATE JOURNAL_STREAM

DESTDIR=$stage cmake --install "$build" >/dev/null
root=$stage$prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
# Nothing lands outside the prefix and etc.
outside=$(cd "$stage" && find . ! -type d | grep -v -e "^\.$prefix/" -e "^\.$sysconf/" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

for program in skorvalin skorvalin-cli; do
    [ -L "$root/bin/$program" ] || fail "bin/$program is not a link"
done
catalogue="$stage$sysconf/skorvalin/Skorvalin PID.ini"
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
printf '[USB]\nVendorIDs=zzzz\n' > "$stage$sysconf/skorvalin/TVRDEV.ini"
settings=$(LC_ALL=C "$root/bin/skorvalin-cli" list 2>&1 >/dev/null || true)
[[ $settings == *"$sysconf/skorvalin/TVRDEV.ini\": not a vendor ID: zzzz"* ]] \
    || fail "the installed TVRDEV.ini was not read, or its place under etc not named: $settings"
[ -f "$root/lib/udev/rules.d/70-skorvalin.rules" ] || fail "no udev rule"

# The window starts offscreen and keeps running until stopped.
status=0
QT_QPA_PLATFORM=offscreen TVRDEV_SIMULATE=$devices timeout 3 "$root/bin/skorvalin" 2>/dev/null || status=$?
[ "$status" -eq 124 ] || fail "the window program ended with status $status"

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
