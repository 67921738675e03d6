# fish completion for skorvalin-cli: its commands, each command's options,
# the speed values, the serial numbers of the attached devices, and report's
# journal folders and files.

# Options may stand before or after the command, so the words typed so far
# are sorted: this prints the command, then the positional arguments after it.
function __skorvalin_cli_words
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip_value 0
    for word in $words
        if test $skip_value = 1
            set skip_value 0
            continue
        end
        switch $word
            case --serial --set --count --directory --file --since --until --station
                set skip_value 1
            case '-*'
            case '*'
                echo $word
        end
    end
end

# True when the command typed is one of the arguments.
function __skorvalin_cli_command_is
    set -l words (__skorvalin_cli_words)
    set -q words[1]; and contains -- $words[1] $argv
end

function __skorvalin_cli_no_command
    set -l words (__skorvalin_cli_words)
    not set -q words[1]
end

# True when the word before the cursor is the option named, one that takes a
# value, whose value is being typed: the option counts as not given yet.
function __skorvalin_cli_value_of
    contains -- $argv[1] serial set count directory file since until station; or return 1
    set -l tokens (commandline -opc)
    test "$tokens[-1]" = --$argv[1]
end

# True when the device is still to be chosen: no DEVICE, --serial or --all yet.
function __skorvalin_cli_wants_device
    set -l words (__skorvalin_cli_words)
    not set -q words[2]
    and begin
        __skorvalin_cli_value_of serial
        or not __fish_seen_argument -l serial -l all
    end
end

# True when set-speed has its device and still wants full or normal.
function __skorvalin_cli_wants_speed
    set -l words (__skorvalin_cli_words)
    test "$words[1]" = set-speed; or return 1
    if __fish_seen_argument -l serial -l all
        test (count $words) -eq 1
    else
        test (count $words) -eq 2
    end
end

# The serial numbers that `list --json` gives; list opens no device for
# writing. Its output is indented JSON with one key per line.
function __skorvalin_cli_serials
    set -l program (commandline -opc)[1]
    timeout 10 $program list --json 2>/dev/null |
        string replace -rf '^\s*"serialNumber":\s*"([0-9A-F]{16})".*' '$1'
end

# The journal files and the folders that begin with the word being typed.
function __skorvalin_cli_journal_files
    for path in (commandline -ct)*
        if test -d $path
            echo $path/
        else if string match -qr '\.journal~?$' -- $path
            echo $path
        end
    end
end

# An option of the named commands, offered until it is given.
function __skorvalin_cli_option
    set -l option $argv[1]
    set -e argv[1]
    __skorvalin_cli_command_is $argv
    and begin
        __skorvalin_cli_value_of $option
        or not __fish_seen_argument -l $option
    end
end

complete -c skorvalin-cli -f

complete -c skorvalin-cli -n __skorvalin_cli_no_command -a list -d 'Print the device list'
complete -c skorvalin-cli -n __skorvalin_cli_no_command -a get-speed -d "Print a device's speed mode"
complete -c skorvalin-cli -n __skorvalin_cli_no_command -a set-speed -d "Set a device's speed mode"
complete -c skorvalin-cli -n __skorvalin_cli_no_command -a watch -d 'Set each device as it is plugged in'
complete -c skorvalin-cli -n __skorvalin_cli_no_command -a doctor -d 'Check the set-up'
complete -c skorvalin-cli -n __skorvalin_cli_no_command -a setup-access -d 'Give the user at the machine access'
complete -c skorvalin-cli -n __skorvalin_cli_no_command -a report -d "Sum up watch's records in the journal"
complete -c skorvalin-cli -n __skorvalin_cli_no_command -a help -d "Print a command's help"
complete -c skorvalin-cli -n '__skorvalin_cli_no_command; and not __fish_seen_argument -l help' -l help -d 'Print the usage'
complete -c skorvalin-cli -n '__skorvalin_cli_no_command; and not __fish_seen_argument -l version' -l version -d 'Print the version'

complete -c skorvalin-cli -n '__skorvalin_cli_command_is help; and test (count (__skorvalin_cli_words)) -eq 1' \
    -a 'list get-speed set-speed watch doctor setup-access report'

complete -c skorvalin-cli -n '__skorvalin_cli_option help list get-speed set-speed watch doctor setup-access report' \
    -l help -d "Print the command's usage"
complete -c skorvalin-cli -n '__skorvalin_cli_option json list get-speed set-speed watch doctor report; and not __fish_seen_argument -l csv' \
    -l json -d 'Print JSON'
complete -c skorvalin-cli -n '__skorvalin_cli_option speed list' -l speed -d "Read each device's speed mode too"
complete -c skorvalin-cli -n '__skorvalin_cli_command_is get-speed set-speed; and __skorvalin_cli_wants_device' \
    -l serial -x -a '(__skorvalin_cli_serials)' -d 'The device with this serial number'
complete -c skorvalin-cli -n '__skorvalin_cli_command_is set-speed; and __skorvalin_cli_wants_device' -l all -d 'Every listed device'
complete -c skorvalin-cli -n __skorvalin_cli_wants_speed -a full -d 'Full speed only (0x80)'
complete -c skorvalin-cli -n __skorvalin_cli_wants_speed -a normal -d 'Normal operation (0x00)'
complete -c skorvalin-cli -n '__skorvalin_cli_option set watch' -l set -x -a 'full normal' -d 'The speed mode to set'
complete -c skorvalin-cli -n '__skorvalin_cli_option count watch' -l count -x -d 'Stop after N devices'
complete -c skorvalin-cli -n '__skorvalin_cli_option new-only watch' -l new-only -d 'Only devices plugged in after the start'
complete -c skorvalin-cli -n '__skorvalin_cli_option journal watch' -l journal -d 'Log to the journal'
complete -c skorvalin-cli -n '__skorvalin_cli_option directory report; and not __fish_seen_argument -l file' \
    -l directory -x -a '(__fish_complete_directories)' -d 'Read the journal files in this folder'
complete -c skorvalin-cli -n '__skorvalin_cli_option file report; and not __fish_seen_argument -l directory' \
    -l file -x -a '(__skorvalin_cli_journal_files)' -d 'Read these journal files'
# After --file, the other arguments are journal files too.
complete -c skorvalin-cli -n '__skorvalin_cli_command_is report; and __fish_seen_argument -l file; and not __skorvalin_cli_value_of since; and not __skorvalin_cli_value_of until; and not __skorvalin_cli_value_of station' \
    -a '(__skorvalin_cli_journal_files)'
complete -c skorvalin-cli -n '__skorvalin_cli_option since report' -l since -x -d 'Only the records from this time on'
complete -c skorvalin-cli -n '__skorvalin_cli_option until report' -l until -x -d 'Only the records up to this time'
# May be given again.
complete -c skorvalin-cli -n '__skorvalin_cli_command_is report' -l station -x -d 'Only the records of this station'
complete -c skorvalin-cli -n '__skorvalin_cli_option csv report; and not __fish_seen_argument -l json' -l csv -d 'Print one line per device'
