#!/usr/bin/env bash
# Checks that the man page and the bash, zsh and fish completions name the
# commands and options that skorvalin-cli itself takes, spelled as it spells
# them. The program's side is its own help, which its command table writes:
# the usage line and the options of each command. Nothing here lists the
# commands; a command or option added to the table and missed elsewhere fails.
#   check-commands-agree.sh PROGRAM MAN_PAGE COMPLETION_FOLDER
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$1
man_page=$2
completions=$(cd "$3" && pwd)
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

# Words, one per line or blank-separated, as one sorted line of distinct words.
sorted() { tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' '; }

# --- The program --------------------------------------------------------------

help=$("$program" --help) || fail "$program --help failed"
# "Usage: skorvalin-cli list [--json] [--speed]" and the lines under it, up to
# the help's own line.
commands=$(sed -n '/^$/q; s/^\(Usage:\|      \) skorvalin-cli \([a-z-]*\)\( .*\)\{0,1\}$/\2/p' <<<"$help" | grep -vx help | sorted)
[[ -n $commands ]] || fail "no command found in the usage of $program --help"

declare -A usage options
declare -A spelled  # "--count N", by the option's name
valued=""           # the options that take a value
for command in $commands; do
    text=$("$program" help "$command") || fail "$program help $command failed"
    usage[$command]=$(sed -n "1s/^Usage: skorvalin-cli $command\( \|\$\)//p" <<<"$text")
    # "  --serial SN" under "Options:", up to the blank line after them.
    valued_here=""
    while read -r name value; do
        options[$command]+=" $name"
        [[ -n $value ]] && valued_here+=" $name"
        form="$name${value:+ $value}"
        if [[ -n ${spelled[$name]-} && ${spelled[$name]} != "$form" ]]; then
            fail "the program spells $name as '${spelled[$name]}' and as '$form'"
        fi
        spelled[$name]=$form
    done < <(sed -n '/^Options:$/,/^$/p' <<<"$text" | sed -n 's/^  \(--[a-z-]*\)\( \(.*\)\)\{0,1\}$/\1 \3/p')
    options[$command]=$(sorted <<<"${options[$command]-}")
    valued+=$valued_here

    # The usage line, hand-written in the table, names exactly the options
    # that the table explains, with the same value.
    in_usage=$(grep -o -- '--[a-z-]*' <<<"${usage[$command]}" | sorted)
    explained=$(sed 's/--help //' <<<"${options[$command]}")
    [[ $in_usage == "$explained" ]] ||
        fail "the usage of $command names '$in_usage', its options are '$explained'"
    words=" $(tr '[]' '  ' <<<"${usage[$command]}" | sed 's/|--/ --/g') "
    for name in $valued_here; do
        [[ $words == *" ${spelled[$name]} "* ]] || fail "the usage of $command does not give '${spelled[$name]}'"
    done
done
valued=$(sorted <<<"$valued")
all_options=$(for command in $commands; do echo "${options[$command]}"; done | sorted)

# --- The man page ---------------------------------------------------------------

# The page as man shows it, without bold or underline, lines unbroken.
rendered() { mandoc -T ascii -O width=1000 | sed 's/.\x08//g'; }

# The tags of the .TP items of one section of the page, as shown.
tags() {
    {
        echo ".TH T 1"
        echo ".SH T"
        awk -v section="$1" '/^\.SH/ { inside = ($0 == ".SH " section) }
                             inside && tag { print ".PP"; print; tag = 0 }
                             inside && /^\.TP/ { tag = 1 }' "$man_page"
    } | rendered | sed -n 's/^ \{7\}\([^ ].*\)$/\1/p'
}

synopsis=$(rendered <"$man_page" | sed -n '/^SYNOPSIS$/,/^[A-Z]/s/^ \{7\}skorvalin-cli //p')
for command in $commands; do
    line=$(grep -E "^$command( |\$)" <<<"$synopsis")
    [[ $line == "$command${usage[$command]:+ ${usage[$command]}}" ]] ||
        fail "the man page's synopsis gives '${line:-nothing}' for $command, the program '$command ${usage[$command]}'"
done
# The other lines are the help's own forms.
while read -r line; do
    word=${line%% *}
    case $line in
        "help [command]" | "command --help" | "--help|--version") ;;
        *) [[ " $commands " == *" $word "* ]] || fail "the man page's synopsis names '$line', which the program lacks" ;;
    esac
done <<<"$synopsis"

man_commands=$(tags COMMANDS | sorted)
[[ $man_commands == "$commands" ]] || fail "the man page's COMMANDS are '$man_commands', the program's '$commands'"

man_options=$(tags OPTIONS | tr ' ' '_' | sorted)
program_options=$(for name in $all_options --version; do echo "${spelled[$name]:-$name}"; done | tr ' ' '_' | sorted)
[[ $man_options == "$program_options" ]] ||
    fail "the man page's OPTIONS are '$man_options', the program's '$program_options'"

# --- The completions ------------------------------------------------------------

# The checks of one shell's completion; complete_line is that shell's.
agree() {
    local shell=$1 got command name value first
    source "$here/completion-common.sh"
    same() {
        [[ $2 == "$3" ]] || { echo "FAIL: the $shell completion offers '$2' for '$1', not '$3'" >&2; status=1; }
    }
    without_options() { tr ' ' '\n' | grep -v '^-' | sorted; }

    same "skorvalin-cli " "$(offered "skorvalin-cli " | without_options)" "$(sorted <<<"$commands help")"
    same "skorvalin-cli --" "$(offered "skorvalin-cli --")" "--help --version "
    same "skorvalin-cli help " "$(offered "skorvalin-cli help ")" "$commands"
    for command in $commands; do
        same "skorvalin-cli $command --" "$(offered "skorvalin-cli $command --")" "${options[$command]}"
    done
    # An option's value is completed as a value, and is not taken for the
    # command when the option comes first.
    for name in $valued; do
        value=${spelled[$name]#* }
        for command in $commands; do
            [[ " ${options[$command]} " == *" $name "* ]] && break
        done
        got=$(offered "skorvalin-cli $command $name ")
        if [[ $value == *"|"* ]]; then
            same "skorvalin-cli $command $name " "$got" "$(tr '|' ' ' <<<"$value" | sorted)"
        elif [[ " $got" == *" -"* ]]; then
            echo "FAIL: the $shell completion offers '$got' after $name, which takes a value" >&2
            status=1
        fi
        first=${value%%|*}
        same "skorvalin-cli $name $first " "$(offered "skorvalin-cli $name $first " | without_options)" \
            "$(sorted <<<"$commands help")"
    done
    return "$status"
}

( source "$here/completion-bash.sh" "$completions/skorvalin-cli"; agree bash ) || status=1
( source "$here/completion-zsh.sh" "$completions"; agree zsh ) || status=1
( source "$here/completion-fish.sh" "$completions"; agree fish ) || status=1

[ "$status" -eq 0 ] &&
    echo "the man page and the bash, zsh and fish completions name the program's commands and options:" $commands
exit "$status"
