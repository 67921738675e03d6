#!/usr/bin/env bash
# Checks what the zsh completion of skorvalin-cli offers. zsh completes only
# in its line editor, so each line is typed, with a tab, into an interactive
# zsh on a pseudo-terminal (zsh's zpty module); a compadd wrapper there writes
# every word offered to a file. Serial numbers come from a stub skorvalin-cli.
#   check-completion-zsh.sh COMPLETION_FOLDER
set -uo pipefail

folder=$(cd "$1" && pwd)
PATH="$(cd "$(dirname "$0")" && pwd)/completion-stub:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# zsh -f reads no start-up file, and nothing is written outside this folder.
export HOME=$work ZDOTDIR=$work TERM=xterm
source "$(dirname "$0")/completion-common.sh"

# The inner shell ends after its first completion, which ends the loop reading
# it. Its functions path holds the completion under test, zsh's own base of
# completion functions and the Unix ones that complete files, which is all it
# needs and quick to scan.
driver='
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PS1=; fpath=(${(q)1} \${(M)fpath:#*/Completion(|/Base|/Unix)}); autoload -Uz compinit; compinit -D -u"
zpty -w shell "compadd() { if (( \${@[(I)-[OAD]]} )); then builtin compadd \"\$@\"; return; fi;
  local -a offered; builtin compadd -O offered \"\$@\"; print -rl -- \$offered >> ${(q)3}; builtin compadd \"\$@\"; }"
zpty -w shell "comppostfuncs=(exit)"
zpty -w -n shell "$2"$'"'\t'"'
while zpty -r shell chunk; do :; done
zpty -d shell
'

complete_line() {
    rm -f "$work/offered"
    timeout 20 zsh -f -c "$driver" zsh "$folder" "$1" "$work/offered" || return 1
    cat "$work/offered" 2>/dev/null || true
}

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
mkdir "$work/files" "$work/files/remote"
touch "$work/files/a.journal" "$work/files/b.journal~" "$work/files/notes.txt"
cd "$work/files"
offers "skorvalin-cli report --directory " "remote"
# zsh quotes the tilde of a name as it offers it.
offers "skorvalin-cli report --file " "a.journal b.journal\\~ remote"
offers "skorvalin-cli report --file a.journal " "a.journal b.journal\\~ remote"
offers "skorvalin-cli report --file a.journal --" "--station --since --until --json --csv --help"
cd - > /dev/null
[ "$status" -eq 0 ] && echo "the zsh completion offers the commands, options, speed values and serial numbers"
exit "$status"
