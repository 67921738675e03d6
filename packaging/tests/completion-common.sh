# What the completion checks share. A check defines complete_line, which
# prints the words its shell offers for a command line, one per line, then
# calls offers for each case and ends with its $status.

status=0

# offers "COMMAND LINE, CURSOR AT THE END" "EXPECTED WORDS, IN ANY ORDER"
offers() {
    local line=$1 expected got
    got=$(complete_line "$line" | sed '/^$/d' | sort -u | tr '\n' ' ') \
        || { echo "FAIL: nothing completed '$line'" >&2; status=1; return; }
    expected=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u | tr '\n' ' ')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$line' offers '$got', not '$expected'" >&2
        status=1
    fi
}
