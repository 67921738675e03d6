# What the completion checks share. A check first sources the driver of its
# shell (completion-bash.sh, completion-zsh.sh or completion-fish.sh), which
# defines complete_line, then this, then calls offers for each case and ends
# with its $status.

status=0

# The words offered for a command line, cursor at the end: sorted, each once,
# on one line, each followed by a blank.
offered() {
    complete_line "$1" | sed '/^$/d' | sort -u | tr '\n' ' '
}

# offers "COMMAND LINE, CURSOR AT THE END" "EXPECTED WORDS, IN ANY ORDER"
offers() {
    local line=$1 expected got
    got=$(offered "$line") || { echo "FAIL: nothing completed '$line'" >&2; status=1; return; }
    expected=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u | tr '\n' ' ')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$line' offers '$got', not '$expected'" >&2
        status=1
    fi
}
