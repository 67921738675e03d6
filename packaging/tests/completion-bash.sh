# Completes command lines with the bash completion of skorvalin-cli, loaded
# into this shell. Serial numbers come from a stub skorvalin-cli that lists
# fixed devices. Sourced by the checks:
#   source completion-bash.sh COMPLETION_FILE
# defines complete_line, which prints the words offered for a command line,
# cursor at the end, one per line.

source /usr/share/bash-completion/bash_completion
source "$1"
PATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/completion-stub:$PATH"

# The words offered for a line, as bash's completion gets them: the line split
# into words as bash splits it, at blanks and around each '='.
complete_line() {
    local line=$1 word
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=()
    for word in $line; do
        while [[ $word == *=* ]]; do
            [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
            COMP_WORDS+=("=")
            word=${word#*=}
        done
        [[ -n $word ]] && COMP_WORDS+=("$word")
    done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _skorvalin_cli skorvalin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}"
}
