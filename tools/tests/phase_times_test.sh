#!/usr/bin/env bash
# tools/phase-times.sh in commands that end in each way, with a clock that
# moves 7 s at each reading: checks every line printed, in order, and the
# command's exit status.
set -euo pipefail
# shellcheck source=tools/tests/scratch.sh
source "$(dirname "$0")/scratch.sh"

cat >"$fakes/clock" <<'FAKE'
#!/usr/bin/env bash
reading=$(cat "$CLOCK_FILE")
echo $((reading + 7)) >"$CLOCK_FILE"
echo "$reading"
FAKE
chmod +x "$fakes/clock"

# A command that times its phases and then runs BODY.
write_command() {
    cat >"$scratch/command.sh" <<COMMAND
#!/usr/bin/env bash
set -euo pipefail
source "$tools/phase-times.sh"
time_phases
$1
COMMAND
}

failures=0
fail() { echo "phase_times_test: $case_name: $*" >&2; failures=$((failures + 1)); }

# name | body | status | the lines printed, '\n' between them
cases=(
"phase lines stamped, others as they are|echo '== one'; echo plain; echo '== two'; echo '==12== ERROR: not a phase'; printf 'no line end'|0|== one (at 7 s)\nplain\n== two (at 14 s)\n==12== ERROR: not a phase\nno line end\n== total: 21 s, every test passed"
"a failing command under set -e|echo '== build'; false; echo never|1|== build (at 7 s)\n== total: 14 s, stopped by a failure (status 1)"
"an exit of its own keeps its status|echo '== test'; exit 3|3|== test (at 7 s)\n== total: 14 s, stopped by a failure (status 3)"
"nothing printed|:|0|== total: 7 s, every test passed"
)

for row in "${cases[@]}"; do
    IFS='|' read -r case_name body expected_status expected <<<"$row"
    echo 0 >"$scratch/clock-reading"
    write_command "$body"
    status=0
    PHASE_CLOCK="$fakes/clock" CLOCK_FILE="$scratch/clock-reading" bash "$scratch/command.sh" >"$scratch/out" 2>&1 ||
        status=$?
    [ "$status" -eq "$expected_status" ] || fail "exit status $status, expected $expected_status"
    if ! diff <(printf '%b\n' "$expected") "$scratch/out" >"$scratch/diff"; then
        fail "printed otherwise than expected:"
        sed 's/^/   | /' "$scratch/diff" >&2
    fi
done

# A screenful and more just before the end: none of it lost, all of it before the total.
case_name="a long output just before the end"
echo 0 >"$scratch/clock-reading"
write_command 'seq 1 20000'
PHASE_CLOCK="$fakes/clock" CLOCK_FILE="$scratch/clock-reading" bash "$scratch/command.sh" >"$scratch/out" 2>&1
if ! diff <(seq 1 20000; echo "== total: 7 s, every test passed") "$scratch/out" >/dev/null; then
    fail "the output is not the 20000 lines and then the total"
fi

[ "$failures" -eq 0 ] || exit 1
echo "phase_times_test: passed"
