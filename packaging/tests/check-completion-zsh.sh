#!/usr/bin/env bash
# Checks what the zsh completion of skorvalin-cli offers.
#   check-completion-zsh.sh COMPLETION_FOLDER
set -uo pipefail

source "$(dirname "$0")/completion-zsh.sh" "$1"
source "$(dirname "$0")/completion-common.sh"

offers "skorvalin-cli " "list get-speed set-speed watch doctor setup-access report help"
offers "skorvalin-cli se" "set-speed setup-access"
offers "skorvalin-cli --" "--help --version"
offers "skorvalin-cli list --" "--json --speed --help"
offers "skorvalin-cli --json list --" "--speed --help"
offers "skorvalin-cli get-speed --" "--serial --json --help"
offers "skorvalin-cli get-speed 3 --" "--json --help"
offers "skorvalin-cli set-speed --" "--serial --all --json --help"
offers "skorvalin-cli set-speed 3 " "full normal"
offers "skorvalin-cli set-speed 3 full --" "--json --help"
offers "skorvalin-cli set-speed --all n" "normal"
offers "skorvalin-cli set-speed --serial " "0000001A2B3C4D5E 0123456789ABCDEF"
offers "skorvalin-cli get-speed --serial=01" "0123456789ABCDEF"
offers "skorvalin-cli set-speed --serial 00AB " "full normal"
offers "skorvalin-cli watch --set " "full normal"
offers "skorvalin-cli watch --set=n" "normal"
offers "skorvalin-cli watch --set full --" "--count --new-only --json --journal --help"
offers "skorvalin-cli doctor --" "--json --help"
offers "skorvalin-cli setup-access --" "--help"
offers "skorvalin-cli help " "list get-speed set-speed watch doctor setup-access report"
offers "skorvalin-cli report --" "--directory --file --station --since --until --json --csv --help"
offers "skorvalin-cli report --json --station s1 --" "--directory --file --station --since --until --help"
# Journal folders and files, from a folder of the test's own.
mkdir "$zsh_work/files" "$zsh_work/files/remote"
touch "$zsh_work/files/a.journal" "$zsh_work/files/b.journal~" "$zsh_work/files/notes.txt"
cd "$zsh_work/files"
offers "skorvalin-cli report --directory " "remote"
# zsh quotes the tilde of a name as it offers it.
offers "skorvalin-cli report --file " "a.journal b.journal\\~ remote"
offers "skorvalin-cli report --file a.journal " "a.journal b.journal\\~ remote"
offers "skorvalin-cli report --file a.journal --" "--station --since --until --json --csv --help"
cd - > /dev/null
[ "$status" -eq 0 ] && echo "the zsh completion offers the commands, options, speed values and serial numbers"
exit "$status"
