# Sourced by tools/run-tests.sh: after time_phases, every phase line ("== ...")
# that the command and the commands it runs print ends with the seconds since
# time_phases, and the last line gives the total and how the command ended,
# however it ends. PHASE_CLOCK names a command that prints the time in
# seconds (the scripts' tests give their own); by default, the system clock.
# shellcheck shell=bash

phase_now() {
    if [ -n "${PHASE_CLOCK:-}" ]; then
        "$PHASE_CLOCK"
    else
        printf '%(%s)T\n' -1
    fi
}

phase_seconds() {
    echo $(($(phase_now) - phase_started))
}

phase_stamp_lines() {
    local line
    while IFS= read -r line || [ -n "$line" ]; do
        case "$line" in
            "== "*) printf '%s (at %s s)\n' "$line" "$(phase_seconds)" ;;
            *) printf '%s\n' "$line" ;;
        esac
    done
}

# The stamp's last lines are out before the total, and the command's status
# is kept.
phase_report_total() {
    local status=$?
    exec >&"$phase_stdout"
    wait "$phase_stamp" || true
    if [ "$status" -eq 0 ]; then
        echo "== total: $(phase_seconds) s, every test passed"
    else
        echo "== total: $(phase_seconds) s, stopped by a failure (status $status)"
    fi
    exit "$status"
}

time_phases() {
    phase_started=$(phase_now)
    exec {phase_stdout}>&1
    exec > >(phase_stamp_lines)
    phase_stamp=$!
    trap phase_report_total EXIT
}
