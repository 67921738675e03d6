# Waits for a condition, never for a fixed time. Source this file, then:
#
#   wait_until CONDITION...
#
# runs CONDITION (a command) every 50 milliseconds until it holds; false when
# it has not held within 30 seconds.

wait_until() {
    local _
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
