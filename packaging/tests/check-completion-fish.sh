#!/usr/bin/env bash
# Checks what the fish completion of skorvalin-cli offers.
#   check-completion-fish.sh COMPLETION_FOLDER
set -uo pipefail

source "$(dirname "$0")/completion-fish.sh" "$1"
source "$(dirname "$0")/completion-common.sh"

offers "skorvalin-cli " "list get-speed set-speed watch doctor setup-access report help"
offers "skorvalin-cli se" "set-speed setup-access"
offers "skorvalin-cli --" "--help --version"
offers "skorvalin-cli list --" "--json --speed --help"
offers "skorvalin-cli list --json --" "--speed --help"
offers "skorvalin-cli --json list --" "--speed --help"
offers "skorvalin-cli get-speed --" "--serial --json --help"
offers "skorvalin-cli get-speed 3 --" "--json --help"
offers "skorvalin-cli set-speed --" "--serial --all --json --help"
offers "skorvalin-cli set-speed 3 " "full normal"
offers "skorvalin-cli set-speed 3 full " ""
offers "skorvalin-cli set-speed --all n" "normal"
offers "skorvalin-cli set-speed --serial " "0000001A2B3C4D5E 0123456789ABCDEF"
offers "skorvalin-cli get-speed --serial=01" "--serial=0123456789ABCDEF"
offers "skorvalin-cli set-speed --serial 00AB " "full normal"
offers "skorvalin-cli watch --set " "full normal"
offers "skorvalin-cli watch --set=n" "--set=normal"
offers "skorvalin-cli watch --set full --" "--count --new-only --json --journal --help"
offers "skorvalin-cli doctor --" "--json --help"
offers "skorvalin-cli setup-access --" "--help"
offers "skorvalin-cli help " "list get-speed set-speed watch doctor setup-access report"
offers "skorvalin-cli help list " ""
offers "skorvalin-cli report --" "--directory --file --station --since --until --json --csv --help"
offers "skorvalin-cli report --json --station s1 --" "--directory --file --station --since --until --help"
offers "skorvalin-cli report --since " ""
# Journal folders and files, from a folder of the test's own.
mkdir "$fish_work/files" "$fish_work/files/remote"
touch "$fish_work/files/a.journal" "$fish_work/files/b.journal~" "$fish_work/files/notes.txt"
cd "$fish_work/files"
offers "skorvalin-cli report --directory " "remote/"
offers "skorvalin-cli report --file " "a.journal b.journal~ remote/"
offers "skorvalin-cli report --file a.journal " "a.journal b.journal~ remote/"
offers "skorvalin-cli report --file a.journal --" "--station --since --until --json --csv --help"
cd - > /dev/null
[ "$status" -eq 0 ] && echo "the fish completion offers the commands, options, speed values and serial numbers"
exit "$status"
