# Completes command lines with the fish completion of skorvalin-cli, through
# fish's own `complete -C`, loading the completion as fish does, by the
# command's name, from the folder given. Serial numbers come from a stub
# skorvalin-cli. Sourced by the checks:
#   source completion-fish.sh COMPLETION_FOLDER
# defines complete_line, which prints the words offered for a command line,
# cursor at the end, one per line.

fish_folder=$(cd "$1" && pwd)
PATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/completion-stub:$PATH"
fish_work=$(mktemp -d)
trap 'rm -rf "$fish_work"' EXIT
# fish keeps its variables and history under these folders.
export HOME=$fish_work XDG_CONFIG_HOME=$fish_work/config XDG_DATA_HOME=$fish_work/data XDG_CACHE_HOME=$fish_work/cache

complete_line() {
    timeout 20 fish --no-config -c 'set fish_complete_path $argv[1]; complete -C $argv[2]' "$fish_folder" "$1" | cut -f1
}
