#!/usr/bin/env bash
# Runs a Windows program under Wine, in a prefix of the build's own: a 32-bit
# prefix, or a 64-bit one when VEXA_WINEARCH is win64 (wine64-run.sh).
#   wine-run.sh PROGRAM [ARGS...]   run the program, exit with its status
#   wine-run.sh --start             create the prefix if needed and start its server
#   wine-run.sh --stop              stop every Wine process of the prefix
# The prefix lives in the build folder CTest runs from, or in VEXA_WINEPREFIX.
# VEXA_WINE_GRAPHICS names the graphics driver of a new prefix (null: windows
# without a display); a prefix made with another driver is refused.
set -euo pipefail

build_dir=$(pwd)
while [ "$build_dir" != "/" ] && [ ! -f "$build_dir/CMakeCache.txt" ]; do
    build_dir=$(dirname "$build_dir")
done
if [ -z "${VEXA_WINEPREFIX:-}" ] && [ ! -f "$build_dir/CMakeCache.txt" ]; then
    echo "$0: run from inside a build folder, or set VEXA_WINEPREFIX" >&2
    exit 2
fi

export WINEPREFIX="${VEXA_WINEPREFIX:-$build_dir/wineprefix}"
export WINEARCH="${VEXA_WINEARCH:-win32}"
export WINEDEBUG=-all
# No desktop integration or first-run dialogs in a test prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY=

# Every Wine command runs without address randomization. Wine as Debian
# builds it has no preloader to hold Windows' fixed addresses before its loader
# runs, and the 64-bit loader is linked at 0x7d000000, while the kernel puts a
# 64-bit program's heap at a random page up to 1 GiB above its end. Where that
# heap covers 0x7ffe0000, Wine cannot map the shared user data there ("failed
# to map the shared user data: c0000018", an err message that WINEDEBUG=-all
# hides), the new process exits before it has reported its start, and its
# parent's CreateProcess fails with ERROR_INTERNAL_ERROR: about three 64-bit
# starts in 10,000, whatever the load. Without randomization the heap follows
# the loader at once. The setting is inherited, so it holds for each process
# that Wine starts from these, the tests' runtimes and hosts among them. A
# command prefix rather than a function, so that exec can take it too.
fixed_addresses=(setarch "$(uname -m)" --addr-no-randomize)
# A container whose system-call filter refuses the setting (Docker's default
# one does) still runs Wine, as before, and says what that risks.
if ! "${fixed_addresses[@]}" true 2>/dev/null; then
    echo "$0: warning: address randomization cannot be turned off here (setarch is refused)," \
        "so a 64-bit Wine start may now and then fail with ERROR_INTERNAL_ERROR" >&2
    fixed_addresses=()
fi

# Wine's desktop takes its driver when it starts, so the driver is named
# while no program of the new prefix runs; the server's end writes the
# registry out, where the check of a made prefix reads it.
name_graphics_driver() {
    [ -n "${VEXA_WINE_GRAPHICS:-}" ] || return 0
    "${fixed_addresses[@]}" wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$VEXA_WINE_GRAPHICS" /f \
        >/dev/null 2>&1
    "${fixed_addresses[@]}" wineserver --wait
}

make_prefix() {
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Several tests may start at once: one of them makes the prefix, the others wait.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    # A folder without the registry (empty, or left by a make that was cut
    # short) was never made a prefix, whatever else it holds.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "${fixed_addresses[@]}" wineboot --init >/dev/null 2>&1
        "${fixed_addresses[@]}" wineserver --wait
        name_graphics_driver
    elif ! grep -qx "#arch=$WINEARCH" "$WINEPREFIX/system.reg"; then
        # Wine would refuse it with a message that names neither.
        echo "$0: $WINEPREFIX is not a $WINEARCH prefix; remove it to have it made anew" >&2
        exit 2
    elif [ -n "${VEXA_WINE_GRAPHICS:-}" ] &&
        ! grep -qxF "\"Graphics\"=\"$VEXA_WINE_GRAPHICS\"" "$WINEPREFIX/user.reg" 2>/dev/null; then
        echo "$0: $WINEPREFIX was not made with the graphics driver $VEXA_WINE_GRAPHICS;" \
            "remove it to have it made anew" >&2
        exit 2
    fi
    flock -u 9
    exec 9>&-
}

start_server() {
    # The server and Wine's own system processes outlive this script. Started
    # here with their output on /dev/null, they never hold the caller's output
    # open (CTest would wait for them to end). The server stops itself 60 s
    # after its last program, and --stop ends it at once.
    "${fixed_addresses[@]}" wineserver --persistent=60 </dev/null >/dev/null 2>&1 || true
    "${fixed_addresses[@]}" wineboot </dev/null >/dev/null 2>&1 || true
}

case "${1:-}" in
    --start)
        make_prefix
        start_server
        ;;
    --stop)
        "${fixed_addresses[@]}" wineserver --kill >/dev/null 2>&1 || true
        ;;
    "")
        echo "usage: $0 PROGRAM [ARGS...] | --start | --stop" >&2
        exit 2
        ;;
    *)
        # Under CTest the start fixture has already started the server.
        make_prefix
        exec "${fixed_addresses[@]}" wine "$@"
        ;;
esac
