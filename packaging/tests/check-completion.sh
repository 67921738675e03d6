#!/usr/bin/env bash
# Checks what the bash completion of skorvalin-cli offers.
#   check-completion.sh COMPLETION_FILE
set -uo pipefail

source /usr/share/bash-completion/bash_completion
source "$1"
status=0

# offers "COMMAND LINE, CURSOR AT THE END" "EXPECTED WORDS"
offers() {
    local line=$1 expected=$2
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _skorvalin_cli skorvalin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got="${COMPREPLY[*]}"
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$line' offers '$got', not '$expected'" >&2
        status=1
    fi
}

offers "skorvalin-cli " "list get-speed set-speed watch doctor setup-access --help --version"
offers "skorvalin-cli se" "set-speed setup-access"
offers "skorvalin-cli list --" "--json --speed"
offers "skorvalin-cli get-speed " "--serial --json"
offers "skorvalin-cli set-speed " "--serial --all"
offers "skorvalin-cli set-speed 3 " "full normal --json"
offers "skorvalin-cli set-speed --all n" "normal"
offers "skorvalin-cli set-speed --serial " ""
offers "skorvalin-cli set-speed --serial 00AB " "full normal --json"
offers "skorvalin-cli watch --set " "full normal"
offers "skorvalin-cli watch --set full --" "--set --count --new-only --json"
offers "skorvalin-cli doctor " "--json"
offers "skorvalin-cli setup-access " ""
[ "$status" -eq 0 ] && echo "the completion offers the commands, options and speed values"
exit "$status"
