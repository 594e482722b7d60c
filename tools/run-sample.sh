#!/usr/bin/env bash
# Runs the sample install of a built Windows tree:
#   run-sample.sh BUILD_DIR [WINE_RUN]
# In a Wine prefix of its own (BUILD_DIR/demo-wineprefix), the registry's
# install directory is set to BUILD_DIR/sample-install; then VexaHost launches
# plugin 1 in-process with the parameter 42 and plugin 2 out of process.
# WINE_RUN is the tree's Wine runner: cmake/wine-run.sh (the default) for a
# win32 tree, cmake/wine64-run.sh for a win64 one.
# Exits non-zero when either launch fails. No Wine process is left behind.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -x "$1/bin/VexaHost.exe" ]; then
    echo "usage: $0 BUILD_DIR [WINE_RUN] (a built Windows tree holding bin/VexaHost.exe)" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
wine_run=${2:-"$(cd "$(dirname "$0")/.." && pwd)/cmake/wine-run.sh"}
export VEXA_WINEPREFIX="$build/demo-wineprefix"
trap '"$wine_run" --stop' EXIT

if [ ! -f "$VEXA_WINEPREFIX/system.reg" ]; then
    echo "== making the Wine prefix $VEXA_WINEPREFIX (once)"
fi
install=$(WINEPREFIX="$VEXA_WINEPREFIX" "$wine_run" winepath -w "$build/sample-install" 2>/dev/null | tr -d '\r')
# The 32-bit view, where the product's 32-bit setup writes and where both
# builds of the library read (on a 32-bit prefix the flag changes nothing).
"$wine_run" reg add 'HKLM\Software\VexaSetupPath' /ve /d "$install" /reg:32 /f >/dev/null
echo "== HKEY_LOCAL_MACHINE\\Software\\VexaSetupPath = $install"

host() {
    echo
    echo "\$ VexaHost $*"
    "$wine_run" "$build/bin/VexaHost.exe" "$@"
}
host launch 1 in-process 42
host launch 2 out-of-process
