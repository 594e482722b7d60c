#!/usr/bin/env bash
# tools/build-preset.sh against a fake cmake first in PATH that records its
# calls and fails the build of a preset named "broken" after a screenful of
# output: checks the calls in order, the status, and what is printed.
set -euo pipefail
# shellcheck source=tools/tests/scratch.sh
source "$(dirname "$0")/scratch.sh"

cat >"$fakes/cmake" <<'FAKE'
#!/usr/bin/env bash
echo "cmake $*" >>"$FAKE_CALLS"
if [ "$1" = --preset ]; then
    echo "-- Configuring done"
    exit 0
fi
for line in $(seq 1 100); do echo "[ $line%] Building CXX object $line.o"; done
if [ "$3" = broken ]; then
    echo "broken.cpp:1:1: error: the build's own message" >&2
    exit 2
fi
FAKE
chmod +x "$fakes/cmake"

# name | environment (VEXA_JOBS) | arguments | status | calls, ';' between them | printed: a line that
#   must be there, or none | at most this many lines printed
cases=(
"jobs from the environment|3|native|0|cmake --preset native;cmake --build --preset native --parallel 3|[ 100%] Building CXX object 100.o|102"
"jobs given beat the environment|3|--jobs 5 win32|0|cmake --preset win32;cmake --build --preset win32 --parallel 5|== win32: configure and build|102"
"targets|2|win32 vexa_host vexa_sample_install|0|cmake --preset win32;cmake --build --preset win32 --parallel 2 --target vexa_host vexa_sample_install||102"
"quiet: the build's output is in the log|2|--quiet fuzz|0|cmake --preset fuzz;cmake --build --preset fuzz --parallel 2|== fuzz: configure and build|1"
"quiet: a failed build names its log and shows its end|2|--quiet broken|1|cmake --preset broken;cmake --build --preset broken --parallel 2|broken.cpp:1:1: error: the build's own message|45"
"a failed build shows as it comes|2|broken|2|cmake --preset broken;cmake --build --preset broken --parallel 2|broken.cpp:1:1: error: the build's own message|102"
"no preset|2|--quiet|2||usage: |1"
"jobs that are no number|2|--jobs many native|2||the jobs must be a positive number|1"
"no jobs at all|0|native|2||the jobs must be a positive number|1"
)

failures=0
fail() { echo "build_preset_test: $case_name: $*" >&2; failures=$((failures + 1)); }

run_case() {
    local jobs arguments expected_status expected_calls expected_line max_lines
    IFS='|' read -r case_name jobs arguments expected_status expected_calls expected_line max_lines <<<"$1"
    local calls="$scratch/calls" status=0
    : >"$calls"
    # The helper keeps its logs under build/ of the tree it belongs to; this copy of it is such a tree.
    local tree="$scratch/tree"
    rm -rf "$tree"
    mkdir -p "$tree/tools"
    cp "$tools/build-preset.sh" "$tools/jobs.sh" "$tree/tools/"
    # shellcheck disable=SC2086 # the arguments are words
    PATH="$fakes:$PATH" FAKE_CALLS="$calls" VEXA_JOBS="$jobs" \
        "$tree/tools/build-preset.sh" $arguments >"$scratch/out" 2>&1 || status=$?

    [ "$status" -eq "$expected_status" ] || fail "exit status $status, expected $expected_status"
    local made
    made=$(paste -sd';' "$calls")
    [ "$made" = "$expected_calls" ] || fail "calls '$made', expected '$expected_calls'"
    [ -z "$expected_line" ] || grep -qF -- "$expected_line" "$scratch/out" || fail "'$expected_line' is not printed"
    local lines
    lines=$(wc -l <"$scratch/out")
    [ "$lines" -le "$max_lines" ] || fail "printed $lines lines, at most $max_lines expected"
    case "$arguments" in
        --quiet*)
            local log="$tree/build/logs/${arguments##* }-build.log"
            if [ -n "$expected_calls" ]; then
                grep -qF "Building CXX object 1.o" "$log" || fail "the log $log lacks the build's output"
            fi
            if [ "$expected_status" -ne 0 ] && [ -n "$expected_calls" ]; then
                grep -qF "$log" "$scratch/out" || fail "the log $log is not named"
            fi ;;
    esac
}

for row in "${cases[@]}"; do
    failures_before=$failures
    run_case "$row"
    if [ "$failures" -ne "$failures_before" ]; then
        echo "build_preset_test: FAILED $case_name; it printed:" >&2
        sed 's/^/   | /' "$scratch/out" >&2
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "build_preset_test: passed"
