#!/usr/bin/env bash
# Checks that the man page and the bash, zsh and fish completions name the
# commands and options of skorvalin-cli's table of commands, as the table
# spells them, and nothing else.
#   check-commands-agree.sh COMMAND_TABLE MAN_PAGE COMPLETION_FOLDER
# COMMAND_TABLE prints the table: "command NAME USAGE" and "option NAME --OPTION [VALUE]".
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
table=$("$1") || { echo "FAIL: $1 failed" >&2; exit 1; }
man_page=$2
completions=$(cd "$3" && pwd)
status=0

same() {
    [[ $2 == "$3" ]] || { echo "FAIL: $1 gives '$2', the table '$3'" >&2; status=1; }
}
# Words, one per line or blank-separated, as one sorted line of distinct words.
sorted() { tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' '; }

commands=$(awk '$1 == "command" { print $2 }' <<<"$table" | sorted)
# Every command also takes --help; --version stands alone.
options_of() { { awk -v c="$1" '$1 == "option" && $2 == c { print $3 }' <<<"$table"; echo --help; } | sorted; }
spelled=$(awk '$1 == "option" { print $3 ($4 ? "_" $4 : "") }' <<<"$table" | sort -u)
[[ $(cut -d_ -f1 <<<"$spelled" | uniq -d) == "" ]] || { echo "FAIL: an option is spelled two ways: $spelled" >&2; status=1; }

# The page as man shows it, without bold or underline, lines unbroken.
rendered() { mandoc -T ascii -O width=1000 | sed 's/.\x08//g'; }
# The tags of the .TP items of one section of the page, as shown.
tags() {
    { echo ".TH T 1"; echo ".SH T"
      awk -v section="$1" '/^\.SH/ { inside = ($0 == ".SH " section) }
                           inside && tag { print ".PP"; print; tag = 0 }
                           inside && /^\.TP/ { tag = 1 }' "$man_page"
    } | rendered | sed -n 's/^ \{7\}\([^ ].*\)$/\1/p'
}

synopsis=$(rendered <"$man_page" | sed -n '/^SYNOPSIS$/,/^[A-Z]/s/^ \{7\}skorvalin-cli //p')
expected=$(sed -n 's/^command [^ ]* //p' <<<"$table"
           printf '%s\n' "help [command]" "command --help" "--help|--version")
same "the man page's synopsis" "$synopsis" "$expected"
same "the man page's COMMANDS" "$(tags COMMANDS | sorted)" "$commands"
same "the man page's OPTIONS" "$(tags OPTIONS | tr ' ' '_' | sorted)" "$(printf '%s\n' $spelled --help --version | sorted)"

# The checks of one shell's completion; complete_line is that shell's.
agree() {
    local shell=$1 command name value
    source "$here/completion-common.sh"
    without_options() { tr ' ' '\n' | grep -v '^-' | sorted; }
    same "the $shell completion of 'skorvalin-cli '" "$(offered "skorvalin-cli " | without_options)" "$(sorted <<<"$commands help")"
    same "the $shell completion of 'skorvalin-cli --'" "$(offered "skorvalin-cli --")" "--help --version "
    same "the $shell completion of 'skorvalin-cli help '" "$(offered "skorvalin-cli help ")" "$commands"
    for command in $commands; do
        same "the $shell completion of '$command --'" "$(offered "skorvalin-cli $command --")" "$(options_of "$command")"
    done
    # An option's value is completed as a value, and is not taken for the
    # command when the option comes first.
    while read -r _ command name value; do
        [[ -n $value ]] || continue
        if [[ $value == *"|"* ]]; then
            same "the $shell completion after '$command $name'" "$(offered "skorvalin-cli $command $name ")" \
                "$(tr '|' ' ' <<<"$value" | sorted)"
        elif [[ " $(offered "skorvalin-cli $command $name ")" == *" -"* ]]; then
            echo "FAIL: the $shell completion offers options after $name, which takes a value" >&2
            status=1
        fi
        same "the $shell completion of '$name ${value%%|*} '" \
            "$(offered "skorvalin-cli $name ${value%%|*} " | without_options)" "$(sorted <<<"$commands help")"
    done < <(grep '^option ' <<<"$table")
    return "$status"
}

( source "$here/completion-bash.sh" "$completions/skorvalin-cli"; agree bash ) || status=1
( source "$here/completion-zsh.sh" "$completions"; agree zsh ) || status=1
( source "$here/completion-fish.sh" "$completions"; agree fish ) || status=1

[ "$status" -eq 0 ] && echo "the man page and the completions name the table's commands and options:" $commands
exit "$status"
