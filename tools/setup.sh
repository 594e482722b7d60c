#!/usr/bin/env bash
# Installs what the native, win32 and win64 builds need on a Debian machine, and
# with each option a set more:
#   --bench  the XML parsers that the benchmarks compare the reader with;
#   --fuzz   clang and its runtimes (libFuzzer and the sanitizers);
#   --tests  what the test command needs: the fuzz set, and clang-format and
#            clang-tidy for its checks of the sources.
#   setup.sh [--bench] [--fuzz] [--tests]
# When everything is present it prints nothing and takes a moment. Otherwise it
# says in one line what it installs; the package manager's own output goes to
# a log file (SETUP_LOG, default build/setup.log), which it names, with the
# log's end, when something fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
log=${SETUP_LOG:-"$root/build/setup.log"}

# wine runs the 32-bit programs through wine32:i386 (below); wine64 runs the
# 64-bit ones.
packages=(cmake g++ make googletest libgtest-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64)
bench_packages=(pkgconf libpugixml-dev librapidxml-dev libtinyxml2-dev libexpat1-dev libxml2-dev)
# libclang-rt-dev follows the default clang's version, as clang does.
fuzz_packages=(clang libclang-rt-dev)
# The versions the source checks are written against, whatever the default clang is.
check_packages=(clang-format-14 clang-tidy-14)

usage() { echo "usage: $0 [--bench] [--fuzz] [--tests]" >&2; exit 2; }
for option in "$@"; do
    case "$option" in
        --bench) packages+=("${bench_packages[@]}") ;;
        --fuzz) packages+=("${fuzz_packages[@]}") ;;
        --tests) packages+=("${fuzz_packages[@]}" "${check_packages[@]}") ;;
        *) usage ;;
    esac
done

have_package() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

missing_packages() {
    local package
    declare -A seen=()
    for package in "${packages[@]}" wine32:i386; do
        [ -z "${seen[$package]:-}" ] || continue
        seen[$package]=1
        have_package "$package" || echo "$package"
    done
}

mapfile -t need_packages < <(missing_packages)
if [ ${#need_packages[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

mkdir -p "$(dirname "$log")"
: >"$log"
echo "setup: installing ${need_packages[*]} (the package manager's output goes to $log)"

# Runs one step of the installation with its output in the log; on failure
# names the log and shows its end, and stops.
step() {
    echo "\$ $*" >>"$log"
    local status=0
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        echo "setup: '$*' failed (exit status $status); its output is in $log, which ends:" >&2
        tail -n 15 "$log" | sed 's/^/   /' >&2
        exit 1
    fi
}

if printf '%s\n' "${need_packages[@]}" | grep -q ':i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    step "${as_root[@]}" dpkg --add-architecture i386
fi
step "${as_root[@]}" apt-get update
# sudo clears the environment, so the front end is set on the far side of it.
step "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${need_packages[@]}"
