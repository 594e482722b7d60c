#!/usr/bin/env bash
# Installs what the native and Windows builds need on a Debian machine (the
# Windows ones with clang-cl for the pieces of MSVC's names), and
# with each option a set more:
#   --bench  the XML parsers that the benchmarks compare the reader with;
#   --fuzz   clang and its runtimes (libFuzzer and the sanitizers);
#   --tests  what the test command needs: the fuzz set, and clang-format and
#            clang-tidy for its checks of the sources.
#   setup.sh [--bench] [--fuzz] [--tests]
# When everything is present it prints nothing and takes a moment. Otherwise it
# says what it installs and how much it downloads, then a line of progress
# every few seconds (SETUP_PROGRESS_SECONDS, default 5); the package manager's
# own output goes to a log file (SETUP_LOG, default build/setup.log), which it
# names, with the log's end, when something fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
log=${SETUP_LOG:-"$root/build/setup.log"}
progress_seconds=${SETUP_PROGRESS_SECONDS:-5}

# wine runs the 32-bit programs through wine32:i386 (below); wine64 runs the
# 64-bit ones. git lists the sources that the style check reads and dates the
# package; zip makes the package's ZIP again with fixed times and order
# (cmake/ReproducibleZip.cmake). A minimal Debian root lacks both.
# nlohmann-json3-dev is the host's JSON writer (header-only); clang, lld and
# llvm (llvm-dlltool) build the test module that needs a real delay-import
# table, which GNU ld does not write. locales holds the sources from which a
# test compiles the zh_CN locale that gives Wine code page 936
# (tests/stand-ins/with_gbk_code_page.sh). clang-cl, lld-link and
# llvm-dlltool build the stand-ins, hosts and plugins of Visual Studio's
# names: lld and llvm bring the last two with lld-14 and llvm-14, but clang-cl
# comes only with clang-tools-14 (the unversioned clang-tools has no clang-cl),
# named by the version of bookworm's default clang.
packages=(git zip cmake g++ make googletest libgtest-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64
    nlohmann-json3-dev clang lld llvm locales clang-tools-14)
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
started=$SECONDS

fail_step() {
    echo "setup: '$1' failed (exit status $2); its output is in $log, which ends:" >&2
    tail -n 15 "$log" | sed 's/^/   /' >&2
    exit 1
}

# Runs one step of the installation with its output in the log; on failure
# names the log and shows its end, and stops.
step() {
    echo "\$ $*" >>"$log"
    local status=0
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    [ "$status" -eq 0 ] || fail_step "$*" "$status"
}

# Reads the package manager's status lines ("dlstatus:ITEM:PERCENT:TEXT",
# "pmstatus:PACKAGE:PERCENT:TEXT", where a package may be spelled with its
# architecture, "wine32:i386") among its error output, and shows the first of
# each phase and then one every $progress_seconds; every other line goes to
# the log.
show_progress() {
    local line fields index percent text phase shown_phase='' shown_at=0
    while IFS= read -r line; do
        case "$line" in
            dlstatus:*) phase=downloading ;;
            pmstatus:*) phase=installing ;;
            *) printf '%s\n' "$line" >>"$log"; continue ;;
        esac
        IFS=: read -r -a fields <<<"$line"
        for ((index = 2; index < ${#fields[@]}; index++)); do
            [[ ${fields[index]} =~ ^[0-9]+(\.[0-9]+)?$ ]] && break
        done
        [ "$index" -lt ${#fields[@]} ] || continue
        if [ "$phase" != "$shown_phase" ] || [ $((SECONDS - shown_at)) -ge "$progress_seconds" ]; then
            # Joined only for a line shown: the package manager writes
            # hundreds, and each join is a subshell.
            percent=${fields[index]%%.*}
            text=$(IFS=:; echo "${fields[*]:index+1}")
            echo "setup: $phase, $percent% ($text)"
            shown_phase=$phase
            shown_at=$SECONDS
        fi
    done
}

# A step whose progress shows: the package manager writes its status lines
# on the standard error, the one descriptor that sudo passes on.
step_with_progress() {
    echo "\$ $*" >>"$log"
    local status
    set +e
    "$@" -o APT::Status-Fd=2 2>&1 >>"$log" </dev/null | show_progress
    status=${PIPESTATUS[0]}
    set -e
    [ "$status" -eq 0 ] || fail_step "$*" "$status"
}

# What the installation fetches: apt lists "'URI' FILE SIZE HASH" for every
# archive it lacks.
download_size() {
    echo "\$ $* --print-uris" >>"$log"
    local uris status=0
    uris=$("$@" --print-uris -qq 2>>"$log" </dev/null) || status=$?
    [ "$status" -eq 0 ] || fail_step "$* --print-uris" "$status"
    awk '/^'\''/ { files++; bytes += $3 }
        END { if (files) printf "%d files, %.1f MB", files, bytes / 1e6; else print "nothing" }' <<<"$uris"
}

if printf '%s\n' "${need_packages[@]}" | grep -q ':i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    step "${as_root[@]}" dpkg --add-architecture i386
fi
echo "setup: reading the package lists"
step "${as_root[@]}" apt-get update
# sudo clears the environment, so the front end is set on the far side of it.
install=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends "${need_packages[@]}")
size=$(download_size "${install[@]}")
echo "setup: $size to download with what they need"
step_with_progress "${install[@]}"
echo "setup: installed in $((SECONDS - started)) s"
