#!/usr/bin/env bash
# Checks what the fish completion of skorvalin-cli offers, through fish's own
# `complete -C`, loading the completion as fish does, by the command's name,
# from the folder given. Serial numbers come from a stub skorvalin-cli.
#   check-completion-fish.sh COMPLETION_FOLDER
set -uo pipefail

folder=$(cd "$1" && pwd)
PATH="$(cd "$(dirname "$0")" && pwd)/completion-stub:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# fish keeps its variables and history under these folders.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
source "$(dirname "$0")/completion-common.sh"

complete_line() {
    timeout 20 fish --no-config -c 'set fish_complete_path $argv[1]; complete -C $argv[2]' "$folder" "$1" | cut -f1
}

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
mkdir "$work/files" "$work/files/remote"
touch "$work/files/a.journal" "$work/files/b.journal~" "$work/files/notes.txt"
cd "$work/files"
offers "skorvalin-cli report --directory " "remote/"
offers "skorvalin-cli report --file " "a.journal b.journal~ remote/"
offers "skorvalin-cli report --file a.journal " "a.journal b.journal~ remote/"
offers "skorvalin-cli report --file a.journal --" "--station --since --until --json --csv --help"
cd - > /dev/null
[ "$status" -eq 0 ] && echo "the fish completion offers the commands, options, speed values and serial numbers"
exit "$status"
