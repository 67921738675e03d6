# Completes command lines with the zsh completion of skorvalin-cli. zsh
# completes only in its line editor, so each line is typed, with a tab, into
# an interactive zsh on a pseudo-terminal (zsh's zpty module); a compadd
# wrapper there writes every word offered to a file. Serial numbers come from
# a stub skorvalin-cli. Sourced by the checks:
#   source completion-zsh.sh COMPLETION_FOLDER
# defines complete_line, which prints the words offered for a command line,
# cursor at the end, one per line.

zsh_folder=$(cd "$1" && pwd)
PATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/completion-stub:$PATH"
zsh_work=$(mktemp -d)
trap 'rm -rf "$zsh_work"' EXIT
# zsh -f reads no start-up file, and nothing is written outside this folder.
export HOME=$zsh_work ZDOTDIR=$zsh_work TERM=xterm

# The inner shell ends after its first completion, which ends the loop reading
# it. Its functions path holds the completion under test, zsh's own base of
# completion functions and the Unix ones that complete files, which is all it
# needs and quick to scan.
zsh_driver='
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
    rm -f "$zsh_work/offered"
    timeout 20 zsh -f -c "$zsh_driver" zsh "$zsh_folder" "$1" "$zsh_work/offered" || return 1
    cat "$zsh_work/offered" 2>/dev/null || true
}
