#!/usr/bin/env bash
# Checks the Debian package: its control data and contents, lintian and its
# hardening tags, the maintainer scripts' syntax, the watch service's unit
# (systemd-analyze verify and its exposure, offline) and the journal
# catalog; then, as root, installs it in a throwaway Debian 12 booted with
# systemd-nspawn and runs it there, its service included, upgrades it and
# purges it (check-in-container.sh). Nothing is installed, made or changed
# on this machine.
#   check-package.sh PACKAGE.deb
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
# Only the programs, and the links beside them, are packaged, whatever else
# the build that made the package made (tests, test tools).
programs=$(cd "$work/tree" && find usr/bin usr/lib/*/skorvalin -mindepth 1 -printf '%f\n' | LC_ALL=C sort | paste -sd,)
[ "$programs" = "Skorvalin PID.ini,TVRDEV.ini,skorvalin,skorvalin,skorvalin-cli,skorvalin-cli" ] \
    || fail "the package's programs are not the two programs: $programs"
! grep -q '^[^#]' "$work/tree/usr/lib/udev/rules.d/70-skorvalin.rules" || fail "the packaged rule grants access by itself"
for program in "$work"/tree/usr/lib/*/skorvalin/skorvalin "$work"/tree/usr/lib/*/skorvalin/skorvalin-cli; do
    ! readelf -S "$program" | grep -qE '\.(symtab|debug_)' || fail "$(basename "$program") is not stripped"
done
# One lintian run: errors and warnings fail; built with Debian's hardening
# flags, the package has no hardening tag at any level either. And every
# override is needed: one that nothing needs hides nothing, and says
# something of the package that is not so.
status=0; findings=$(lintian --fail-on error,warning --display-level '>=pedantic' --display-experimental "$deb" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings: $(grep -E '^[EW]: ' <<<"$findings" || echo "$findings")"
hardening=$(grep ': hardening-' <<<"$findings" || true)
[ -z "$hardening" ] || fail "lintian finds hardening missing: $hardening"
unused=$(grep ': unused-override ' <<<"$findings" || true)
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

for script in postinst prerm postrm; do
    sh -n "$work/$script" || fail "$script is not a shell script"
done

"$(dirname "$0")/check-in-container.sh" "$deb"
