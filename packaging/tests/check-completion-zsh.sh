#!/usr/bin/env bash
# Checks what the zsh completion of skorvalin-cli offers.
#   check-completion-zsh.sh COMPLETION_FOLDER
set -uo pipefail

source "$(dirname "$0")/completion-zsh.sh" "$1"
source "$(dirname "$0")/completion-common.sh"

offers "skorvalin-cli " "list get-speed set-speed watch doctor setup-access help"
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
offers "skorvalin-cli help " "list get-speed set-speed watch doctor setup-access"
[ "$status" -eq 0 ] && echo "the zsh completion offers the commands, options, speed values and serial numbers"
exit "$status"
