#!/usr/bin/env bash
# The window program's command line, without any display: help and version
# print and end, bad arguments end with 2, and a missing display ends with 1
# and one line saying so, never with an abort.
#   check-window-command-line.sh BIN_FOLDER
set -uo pipefail

program=$1/skorvalin
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The text starts with `start`; an empty `start` asks for no text at all.
starts_with() {
    if [ -z "$2" ]; then [ -z "$1" ]; else [[ $1 == "$2"* ]]; fi
}

# arguments; exit status; how standard output starts; how standard error
# starts (an empty field: nothing may be printed there)
while IFS=';' read -r arguments status out err; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" $arguments > "$work/out" 2> "$work/err"
    got=$?
    [ "$got" -eq "$status" ] || fail "skorvalin $arguments ended with $got, not $status: $(cat "$work/err")"
    starts_with "$(cat "$work/out")" "$out" || fail "skorvalin $arguments printed: $(cat "$work/out")"
    starts_with "$(cat "$work/err")" "$err" || fail "skorvalin $arguments said: $(cat "$work/err")"
done <<'CASES'
--help;0;Usage: skorvalin [--help | --version];
-h;0;Usage: skorvalin;
--version;0;skorvalin 1.;
--version extra;2;;skorvalin: takes no argument 'extra'
--platform offscreen;2;;skorvalin: Unknown option 'platform'.
extra;2;;skorvalin: takes no argument 'extra'
;1;;skorvalin: no display to open the window on
CASES

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2> "$work/err"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "without a display it said more than one line: $(cat "$work/err")"

# A display that is named but not there, or a platform that cannot be loaded:
# Qt itself would abort.
for environment in "DISPLAY=:$((RANDOM + 1000))" QT_QPA_PLATFORM=nonesuch; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$environment" timeout 10 "$program" > "$work/out" 2> "$work/err"
    got=$?
    [ "$got" -eq 1 ] || fail "with $environment it ended with $got: $(cat "$work/err")"
    [ "$(wc -l < "$work/err")" -eq 1 ] && [[ $(cat "$work/err") == "skorvalin: no display to open the window on: "* ]] \
        || fail "with $environment it said: $(cat "$work/err")"
done
echo "the window program's command line works without a display"
