#!/usr/bin/env bash
# Installs what the native, win32 and win64 builds need on a Debian machine; with
# --bench, also the XML parsers that the benchmarks compare the reader with;
# with --fuzz, also clang and its runtimes (libFuzzer and the sanitizers).
# Everything is skipped when it is already present, so running it again is cheap.
set -euo pipefail

# wine runs the 32-bit programs through wine32:i386 (below); wine64 runs the
# 64-bit ones.
packages=(cmake g++ make googletest libgtest-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64)
case "${1:-}" in
    "") ;;
    --bench) packages+=(pkgconf libpugixml-dev librapidxml-dev libtinyxml2-dev libexpat1-dev libxml2-dev) ;;
    # libclang-rt-dev follows the default clang's version, as clang does.
    --fuzz) packages+=(clang libclang-rt-dev) ;;
    *) echo "usage: $0 [--bench | --fuzz]" >&2; exit 2 ;;
esac

need_packages=()
have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

for pkg in "${packages[@]}"; do
    have_package "$pkg" || need_packages+=("$pkg")
done

needs_i386=false
if ! have_package wine32:i386; then
    needs_i386=true
    need_packages+=("wine32:i386")
fi

if [ ${#need_packages[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if $needs_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi

echo "setup: installing ${need_packages[*]}" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need_packages[@]}"
