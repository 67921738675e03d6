# A process that a test starts in the background lives no longer than the
# shell that started it: when that shell ends, however it ends (a failed
# check's exit inside a command substitution, whose shell runs no trap of the
# script's; a signal; a kill that no trap sees), the kernel sends the process
# SIGTERM. Source this file, then:
#
#   VARIABLE=value start_owned COMMAND ARGS... > out 2> err
#   pid=$OWNED_PID   # COMMAND's own process ID: kill and wait reach it
#
# The process is still the test's to end on the paths where the test goes on.

start_owned() {
    setpriv --pdeathsig TERM -- "$@" &
    OWNED_PID=$!
}

# Ends an owned process, if it still runs, and waits for it.
stop_owned() {
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
