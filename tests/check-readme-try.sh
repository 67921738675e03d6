#!/usr/bin/env bash
# Runs the commands of the README's "Try it without hardware", up to its
# first subsection, as written there, so that the README cannot drift from
# the programs. They run in a folder of the test's own, laid out as the
# project folder after `tools/demo --build`: build/demo/bin is the tested
# build's bin folder, examples/ the project's, and tools/demo a stand-in
# that copies the demo devices as the real one does and, without --build,
# runs the window offscreen and checks that it follows an edit of the file.
# Each command must end with status 0, or with the status that its comment
# gives ("# status 1: ...").
#   check-readme-try.sh SOURCE_DIR BIN_DIR
set -uo pipefail

source=$1 bin=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commands=$(awk '/^## Try it without hardware$/ { inside = 1; next }
                inside && /^##/ { exit }
                inside && /^    / { print substr($0, 5) }' "$source/README.md")
[ -n "$commands" ] || fail "README.md has no commands under \"## Try it without hardware\""

mkdir -p "$work/build/demo" "$work/tools"
ln -s "$(cd "$bin" && pwd)" "$work/build/demo/bin"
ln -s "$source/examples" "$work/examples"
cat > "$work/tools/demo" <<EOF
#!/usr/bin/env bash
set -euo pipefail
[ -f build/demo/demo-devices.ini ] || cp examples/demo-devices.ini build/demo/demo-devices.ini
[ "\${1:-}" != --build ] || exit 0
. "$source/tests/support/wait-until.sh"
. "$source/tests/support/owned-processes.sh"
. "$source/packaging/tests/window-runs.sh"
cp build/demo/demo-devices.ini build/demo/window-devices.ini
said=\$(window_follows_edits "\$PWD/build/demo/window-devices.ini" build/demo/bin/skorvalin) || { echo "\$said" >&2; exit 1; }
EOF
chmod +x "$work/tools/demo"

# Each command, then a check of its status; a command sent to the
# background is checked where the README waits for it.
script='trap '\''kill $(jobs -p) 2>/dev/null'\'' EXIT'$'\n'
script+='expect() { [ "$1" -eq "$2" ] || { echo "FAIL: README: $3: ended with $1, not $2" >&2; exit 1; }; }'$'\n'
while IFS= read -r line; do
    command=$line expected=0
    if [[ $line =~ ^(.*[^[:space:]])[[:space:]]+#[[:space:]](.*)$ ]]; then
        command=${BASH_REMATCH[1]}
        [[ ${BASH_REMATCH[2]} =~ ^status\ ([0-9]+) ]] && expected=${BASH_REMATCH[1]}
    fi
    if [[ $command == *'&' ]]; then
        script+="$command"$'\n'
    else
        script+="$command"$'\n'"expect \$? $expected $(printf %q "$command")"$'\n'
    fi
done <<<"$commands"

cd "$work" || fail "no folder of its own"
env -u TVRDEV_SIMULATE timeout -k 10 100 bash -c "$script" || fail "the README's \"Try it without hardware\" (see above)"
echo "the README's \"Try it without hardware\" works as written"
