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

# Where a system-call filter refuses the setting, as in a default Docker container.
refusing="$scratch/refusing"
mkdir -p "$refusing"
printf '#!/usr/bin/env bash\necho "setarch: failed to set personality: Operation not permitted" >&2\nexit 1\n' \
    >"$refusing/setarch"
chmod +x "$refusing/setarch"

# name | arguments | a prefix already there | setarch refused | calls, ';' between them
cases=(
"a program in a made prefix|Program.exe 7|yes|no|wine Program.exe 7 (fixed)"
"a program in a new prefix|Program.exe|no|no|wineboot --init (fixed);wineserver --wait (fixed);wine Program.exe (fixed)"
"the server's start|--start|yes|no|wineserver --persistent=60 (fixed);wineboot (fixed)"
"the server's stop|--stop|yes|no|wineserver --kill (fixed)"
"a program where setarch is refused|Program.exe 7|yes|yes|wine Program.exe 7 (random)"
)

failures=0
fail() { echo "wine_run_test: $case_name: $*" >&2; failures=$((failures + 1)); }

for row in "${cases[@]}"; do
    IFS='|' read -r case_name arguments prefix_there setarch_refused expected_calls <<<"$row"
    calls="$scratch/calls"
    prefix="$scratch/prefix"
    : >"$calls"
    rm -rf "$prefix"
    if [ "$prefix_there" = yes ]; then
        mkdir -p "$prefix"
        echo "#arch=win32" >"$prefix/system.reg"
    fi
    path="$fakes:$PATH"
    [ "$setarch_refused" = no ] || path="$refusing:$path"
    status=0
    # shellcheck disable=SC2086 # the arguments are words
    PATH="$path" FAKE_CALLS="$calls" VEXA_WINEPREFIX="$prefix" "$wine_run" $arguments \
        >"$scratch/out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status; it printed: $(cat "$scratch/out")"
    made=$(paste -sd';' "$calls")
    [ "$made" = "$expected_calls" ] || fail "calls '$made', expected '$expected_calls'"
    warned=no
    ! grep -q "address randomization cannot be turned off" "$scratch/out" || warned=yes
    [ "$warned" = "$setarch_refused" ] || fail "warned: $warned, setarch refused: $setarch_refused"
done
[ "$failures" -eq 0 ] || exit 1
echo "wine_run_test: passed"
