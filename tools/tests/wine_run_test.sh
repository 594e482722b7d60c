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

# What the prefix folder holds before the call:
#   none        no folder
#   empty       a folder that was never made a prefix
#   cut-short   a folder that a make cut short left without its registry
#   made        a 32-bit prefix
#   made-null   a 32-bit prefix made with the null graphics driver
#   win64       a 64-bit prefix
lay_out_prefix() {
    local prefix=$1 state=$2
    rm -rf "$prefix"
    case "$state" in
        none) ;;
        empty) mkdir -p "$prefix" ;;
        cut-short) mkdir -p "$prefix/dosdevices" "$prefix/drive_c/windows" ;;
        made | made-null | win64)
            mkdir -p "$prefix"
            if [ "$state" = win64 ]; then echo "#arch=win64" >"$prefix/system.reg"; else echo "#arch=win32" >"$prefix/system.reg"; fi
            printf '[Software\\Wine\\Drivers] 1700000000\n' >"$prefix/user.reg"
            [ "$state" != made-null ] || echo '"Graphics"="null"' >>"$prefix/user.reg"
            ;;
    esac
}

made="wineboot --init (fixed);wineserver --wait (fixed)"
null_driver="wine reg add HKCU\Software\Wine\Drivers /v Graphics /d null /f (fixed);wineserver --wait (fixed)"
# name | arguments | the prefix | VEXA_WINE_GRAPHICS | setarch refused | exit status | calls, ';' between them | what it says
cases=(
"a program in a made prefix|Program.exe 7|made||no|0|wine Program.exe 7 (fixed)|"
"a program in a new prefix|Program.exe|none||no|0|$made;wine Program.exe (fixed)|"
"a program in an empty prefix folder|Program.exe|empty||no|0|$made;wine Program.exe (fixed)|"
"a program in a folder whose make was cut short|Program.exe|cut-short||no|0|$made;wine Program.exe (fixed)|"
"the start in an empty prefix folder|--start|empty||no|0|$made;wineserver --persistent=60 (fixed);wineboot (fixed)|"
"the server's start|--start|made||no|0|wineserver --persistent=60 (fixed);wineboot (fixed)|"
"the server's stop|--stop|made||no|0|wineserver --kill (fixed)|"
"a program where setarch is refused|Program.exe 7|made||yes|0|wine Program.exe 7 (random)|address randomization cannot be turned off"
"a program in a prefix of the other architecture|Program.exe|win64||no|2||is not a win32 prefix"
"a new prefix with the null driver|Program.exe|none|null|no|0|$made;$null_driver;wine Program.exe (fixed)|"
"an empty prefix folder with the null driver|--start|empty|null|no|0|$made;$null_driver;wineserver --persistent=60 (fixed);wineboot (fixed)|"
"a prefix made with the null driver|Program.exe|made-null|null|no|0|wine Program.exe (fixed)|"
"a prefix made without the null driver|Program.exe|made|null|no|2||was not made with the graphics driver null"
)

failures=0
fail() { echo "wine_run_test: $case_name: $*" >&2; failures=$((failures + 1)); }

for row in "${cases[@]}"; do
    IFS='|' read -r case_name arguments prefix_state graphics setarch_refused expected_status expected_calls said <<<"$row"
    calls="$scratch/calls"
    prefix="$scratch/prefix"
    : >"$calls"
    lay_out_prefix "$prefix" "$prefix_state"
    path="$fakes:$PATH"
    [ "$setarch_refused" = no ] || path="$refusing:$path"
    status=0
    # shellcheck disable=SC2086 # the arguments are words
    PATH="$path" FAKE_CALLS="$calls" VEXA_WINEPREFIX="$prefix" VEXA_WINE_GRAPHICS="$graphics" "$wine_run" $arguments \
        >"$scratch/out" 2>&1 || status=$?
    [ "$status" -eq "$expected_status" ] ||
        fail "exit status $status, expected $expected_status; it printed: $(cat "$scratch/out")"
    made_calls=$(paste -sd';' "$calls")
    [ "$made_calls" = "$expected_calls" ] || fail "calls '$made_calls', expected '$expected_calls'"
    if [ -n "$said" ]; then
        grep -qF "$said" "$scratch/out" || fail "it did not say '$said'; it printed: $(cat "$scratch/out")"
    elif [ -s "$scratch/out" ]; then
        fail "it printed: $(cat "$scratch/out")"
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "wine_run_test: passed"
