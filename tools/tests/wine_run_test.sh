#!/usr/bin/env bash
# cmake/wine-run.sh against fake wine, wineboot and wineserver first in PATH
# that record each call and whether it runs with address randomization off:
# every Wine command must, or about one 64-bit start in 2,000 fails in Wine's
# own start of the process (the comment in wine-run.sh says why).
set -euo pipefail
# shellcheck source=tools/tests/scratch.sh
source "$(dirname "$0")/scratch.sh"
wine_run="$tools/../cmake/wine-run.sh"

for command in wine wineboot wineserver; do
    cat >"$fakes/$command" <<'FAKE'
#!/usr/bin/env bash
# ADDR_NO_RANDOMIZE, inherited from whoever started this.
if (( 16#$(cat /proc/self/personality) & 0x0040000 )); then addresses=fixed; else addresses=random; fi
echo "$(basename "$0")${*:+ $*} ($addresses)" >>"$FAKE_CALLS"
FAKE
    chmod +x "$fakes/$command"
done

# name | arguments | a prefix already there | calls, ';' between them
cases=(
"a program in a made prefix|Program.exe 7|yes|wine Program.exe 7 (fixed)"
"a program in a new prefix|Program.exe|no|wineboot --init (fixed);wineserver --wait (fixed);wine Program.exe (fixed)"
"the server's start|--start|yes|wineserver --persistent=60 (fixed);wineboot (fixed)"
"the server's stop|--stop|yes|wineserver --kill (fixed)"
)

failures=0
fail() { echo "wine_run_test: $case_name: $*" >&2; failures=$((failures + 1)); }

for row in "${cases[@]}"; do
    IFS='|' read -r case_name arguments prefix_there expected_calls <<<"$row"
    calls="$scratch/calls"
    prefix="$scratch/prefix"
    : >"$calls"
    rm -rf "$prefix"
    if [ "$prefix_there" = yes ]; then
        mkdir -p "$prefix"
        echo "#arch=win32" >"$prefix/system.reg"
    fi
    status=0
    # shellcheck disable=SC2086 # the arguments are words
    PATH="$fakes:$PATH" FAKE_CALLS="$calls" VEXA_WINEPREFIX="$prefix" "$wine_run" $arguments \
        >"$scratch/out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status; it printed: $(cat "$scratch/out")"
    made=$(paste -sd';' "$calls")
    [ "$made" = "$expected_calls" ] || fail "calls '$made', expected '$expected_calls'"
done
[ "$failures" -eq 0 ] || exit 1
echo "wine_run_test: passed"
