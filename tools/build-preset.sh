#!/usr/bin/env bash
# Configures a CMake preset and builds it (all of it, or the TARGETs), as each
# command of tools/ does before it runs anything:
#   build-preset.sh [--jobs N] [--quiet] PRESET [TARGET...]
# The configure step's report is left out (its errors still show). The build's
# output shows as it comes; with --quiet it goes to build/logs/PRESET-build.log
# instead, which is named, with its end, when the build fails. --jobs sets the
# parallel jobs (default: VEXA_JOBS, else every core). Progress goes to
# standard output, so a caller whose output is a result sends it to stderr.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/jobs.sh

usage() { echo "usage: $0 [--jobs N] [--quiet] PRESET [TARGET...]" >&2; exit 2; }

jobs=$(parallel_jobs)
quiet=false
while [ $# -gt 0 ]; do
    case "$1" in
        --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
        --quiet) quiet=true; shift ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || usage
require_positive_jobs "$jobs"
preset=$1
shift
targets=()
[ $# -eq 0 ] || targets=(--target "$@")

echo "== $preset: configure and build"
cmake --preset "$preset" >/dev/null
if ! $quiet; then
    cmake --build --preset "$preset" --parallel "$jobs" "${targets[@]}"
    exit 0
fi

log="$root/build/logs/$preset-build.log"
mkdir -p "$(dirname "$log")"
if ! cmake --build --preset "$preset" --parallel "$jobs" "${targets[@]}" >"$log" 2>&1; then
    echo "$0: building $preset failed; its output is in $log, which ends:" >&2
    tail -n 40 "$log" | sed 's/^/   /' >&2
    exit 1
fi
