#!/usr/bin/env bash
# Checks the house style of the project's own sources and fails with a list
# of what breaks it: the layout of .clang-format, one include form (our
# headers spelled from the repository root), and the checks of .clang-tidy
# (naming, bugprone-*, performance-*) over every translation unit of the
# native, win32, fuzz and benchmark builds, which it configures when they are
# not yet (nothing is built). VEXA_JOBS sets the parallel jobs (default:
# every core). tools/format.sh and tools/apply-naming.sh fix most findings.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/style-common.sh
style_require_checkout check-style || exit

for tool in "$clang_format" "$clang_tidy"; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-style: $tool not found; tools/setup.sh installs it" >&2
        exit 2
    fi
done

work=build/style-check
rm -rf "$work"
mkdir -p "$work/tidy"
jobs=$(style_jobs)
mapfile -t sources < <(style_sources)

# Layout.
format_status=0
"$clang_format" --dry-run -Werror "${sources[@]}" >"$work/format.txt" 2>&1 || format_status=$?
grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' "$work/format.txt" |
    sed -E 's/^([^:]+):([0-9]+):[0-9]+: .*/\1:\2: not as .clang-format lays it out/' | sort -u -V \
    >"$work/format-findings.txt" || true
if [ "$format_status" -ne 0 ] && [ ! -s "$work/format-findings.txt" ]; then
    cat "$work/format.txt" >"$work/format-findings.txt"
    echo "$clang_format failed without a finding (status $format_status)" >>"$work/format-findings.txt"
fi

# Include form. The one exception: the launcher's public header includes the
# header it is installed beside in include/vexa/.
grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]*"' "${sources[@]}" |
    grep -v -E '^launcher/plugin_launcher\.h:[0-9]+:#include "run_plugin_arguments\.h"$' |
    sed -E 's/^([^:]+:[0-9]+):.*"([^"]*)".*/\1: include "\2" is not spelled from the repository root/' \
    >"$work/include-findings.txt" || true

# clang-tidy, one job per translation unit of each build.
style_tidy_jobs "$work" >"$work/units.txt"
header_filter=$(style_header_filter)

tidy_unit() {
    local preset=$1 unit=$2 log
    log="$work/tidy/$preset-${unit//\//_}.txt"
    mapfile -t arguments <"$work/arguments-$preset.txt"
    if ! "$clang_tidy" -p "build/$preset" --quiet --warnings-as-errors='*' --header-filter="$header_filter" \
        "${arguments[@]}" "$unit" >"$log" 2>&1; then
        echo "$preset $unit" >>"$work/tidy-failed.txt"
    fi
}
export -f tidy_unit
export work clang_tidy header_filter
units=$(wc -l <"$work/units.txt")
start=$SECONDS
# Each unit prints a line when it is read; a line per tenth of them shows
# how far clang-tidy is, instead of minutes of silence.
xargs -P "$jobs" -L 1 bash -c 'tidy_unit "$@"; echo read' _ <"$work/units.txt" |
    style_show_progress "$units" "$start"
tidy_seconds=$((SECONDS - start))

: >"$work/tidy-findings.txt"
if [ -f "$work/tidy-failed.txt" ]; then
    # A finding in a header shows in every unit that includes it: list it once.
    cat "$work"/tidy/*.txt | grep -E '^/.*:[0-9]+:[0-9]+: (warning|error):' | style_from_root |
        sort -u -V >"$work/tidy-findings.txt" || true
    # A unit that failed without a finding (a crash, a missing build) is named.
    while read -r preset unit; do
        log="$work/tidy/$preset-${unit//\//_}.txt"
        if ! grep -q -E '^/.*:[0-9]+:[0-9]+: (warning|error):' "$log"; then
            echo "$unit: clang-tidy failed in build/$preset; see $log" >>"$work/tidy-findings.txt"
        fi
    done <"$work/tidy-failed.txt"
fi

failed=false
for kind in format include tidy; do
    if [ -s "$work/$kind-findings.txt" ]; then
        failed=true
        cat "$work/$kind-findings.txt" >&2
    fi
done
if $failed; then
    echo "check-style: the findings above break the house style (clang-tidy's full output: $work/tidy/)" >&2
    exit 1
fi
echo "check-style: ${#sources[@]} files laid out and included as agreed; clang-tidy clean on $units units in ${tidy_seconds}s"
