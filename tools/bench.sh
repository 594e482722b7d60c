#!/usr/bin/env bash
# The benchmark command. Sets up a fresh machine if needed (the XML parsers the
# reader is compared with included), builds the optimised native and win32
# trees, and runs, one after the other:
#   - the parse benchmark: the reader against pugixml, rapidxml, tinyxml2,
#     expat and libxml2 on the corpus and on generated documents of 1, 16 and
#     128 MB (throughput in the users' setting and in the lab setting, peak
#     memory, time per MB across sizes), then the reader alone on adversarial
#     shapes of 1, 4 and 16 MB against a plain document (both in quick runs
#     too);
#   - the cost of reading: childText over every leaf, the register lookup;
#   - under Wine, runPlugin of a loaded plugin against the same calls by hand,
#     and the register lookup of a 60-entry register with SSE2 scans and
#     byte by byte.
# It prints their tables and writes them, with the machine they came from,
# into benchmarks/results.md.
#   bench.sh [--quick] [--corpus DIR]
# --quick runs smaller documents and fewer repetitions, for trying things
# out; it writes build/bench-results-quick.md instead of the results file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

corpus="$root/../shared/xml-corpus"
quick=()
results="$root/benchmarks/results.md"
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) quick=(--quick); results="$root/build/bench-results-quick.md"; shift ;;
        --corpus) corpus="$2"; shift 2 ;;
        *) echo "usage: $0 [--quick] [--corpus DIR]" >&2; exit 2 ;;
    esac
done
if [ ! -d "$corpus" ]; then
    echo "$0: no corpus folder $corpus (give one with --corpus)" >&2
    exit 2
fi

./tools/setup.sh --bench

jobs=$(nproc 2>/dev/null || echo 2)
for preset in bench-native bench-win32; do
    echo "== $preset: configure and build" >&2
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --parallel "$jobs" >/dev/null
done

sections=$(mktemp -d)
win32="$root/build/bench-win32"
stop_wine() { (cd "$win32" && "$root/cmake/wine-run.sh" --stop) || true; }
trap 'stop_wine; rm -rf "$sections"' EXIT

echo "== parse throughput and memory" >&2
build/bench-native/benchmarks/xml-parse/vexa_parse_benchmark --corpus "$corpus" "${quick[@]}" \
    --markdown "$sections/1-parse.md" >/dev/null
echo "== the cost of reading" >&2
build/bench-native/benchmarks/reading/vexa_reading_benchmark --corpus "$corpus" \
    --markdown "$sections/2-reading.md" >/dev/null
echo "== runPlugin under Wine" >&2
# Log lines go where they go for a host without a log file: the stand-in's
# OutputDebugStringA.
(cd "$win32" && env -u VEXA_LOG_FILE "$root/cmake/wine-run.sh" bin/vexa_run_plugin_benchmark.exe \
    --markdown run-plugin.md >/dev/null && mv run-plugin.md "$sections/3-run-plugin.md")

machine() {
    local cpu memory commit
    cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
    memory=$(free -g 2>/dev/null | awk '/^Mem:/ {print $2 " GiB"}')
    commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
    # The results file itself is about to change; anything else that differs
    # from the commit makes the figures those of a tree nobody can check out.
    if [ -n "$(git status --porcelain -- . ':!benchmarks/results.md' 2>/dev/null)" ]; then
        commit="$commit (with uncommitted changes)"
    fi
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- Commit: $commit"
    echo "- Machine: $(uname -srm); CPU ${cpu:-unknown}; $(nproc) processors available; ${memory:-unknown memory}"
    echo "- Compilers: $(g++ --version | head -n 1); $(i686-w64-mingw32-g++-posix --version | head -n 1)"
    echo "- Wine: $(wine --version 2>/dev/null || echo unknown)"
}

{
    echo "# Benchmark results"
    echo
    echo "Figures of one run of \`tools/bench.sh\`; ratios compare parsers within this run only."
    echo
    machine
    for section in "$sections"/*.md; do
        echo
        # Each section starts with its own level-1 heading; here it is one level down.
        sed 's/^#/##/' "$section"
    done
} > "$results"
cat "$results"
echo "== written to ${results#"$root"/}" >&2
