#!/usr/bin/env bash
# The benchmark command. Sets up a fresh machine if needed (the XML parsers the
# reader is compared with included), builds the optimised native and win32
# trees, and runs their benchmark programs, one after the other:
#   - natively, the reader against pugixml, rapidxml, tinyxml2, expat and
#     libxml2 on the corpus and on generated documents of 1, 16 and 128 MB,
#     a new document per parse and a kept one parsed again; the reader on
#     hostile shapes of 1, 4 and 16 MB; the register lookup;
#   - under Wine, runPlugin against its floors in process and out of
#     process, and the register lookup of the 32-bit build.
# It prints their tables and writes them, with the machine they came from,
# into benchmarks/results.md.
#   bench.sh [--quick] [--corpus DIR | --no-corpus]
# --quick runs smaller documents and fewer rounds, for trying things out; it
# writes build/bench-results-quick.md instead of the results file. The
# corpus is ../shared/xml-corpus unless --corpus names another folder, which
# must exist. Without a corpus (--no-corpus, no ../shared/xml-corpus, or a
# folder without *.xml files) the corpus rows are left out and the results
# say so; everything else is measured as with one. VEXA_JOBS sets the
# build's parallel jobs (default: every core).
set -euo pipefail
# A relative --corpus names a folder from where the command was given.
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)

usage() { echo "usage: $0 [--quick] [--corpus DIR | --no-corpus]" >&2; exit 2; }

corpus="$root/../shared/xml-corpus"
corpus_named=false
quick=()
results="$root/benchmarks/results.md"
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) quick=(--quick); results="$root/build/bench-results-quick.md"; shift ;;
        --corpus) [ $# -ge 2 ] || usage; corpus=$2; corpus_named=true; shift 2
            case "$corpus" in /*) ;; *) corpus="$caller/$corpus" ;; esac ;;
        --no-corpus) corpus=""; shift ;;
        *) usage ;;
    esac
done
# A folder named by hand that is not there is a mistake, not a wish for no corpus.
if $corpus_named && [ ! -d "$corpus" ]; then
    echo "$0: no corpus folder $corpus (leave the corpus out with --no-corpus)" >&2
    exit 2
fi

# The benchmark programs read the *.xml files of the folder, by name.
holds_documents() {
    local file
    for file in "$1"/*.xml; do
        [ -f "$file" ] && return 0
    done
    return 1
}

corpus_options=()
# Inside the repository or beside it, as ../shared/xml-corpus: no machine's path in the results.
corpus_label=${corpus#"$root"/}
if [ -z "$corpus" ]; then
    corpus_note="none (--no-corpus)"
elif [ ! -d "$corpus" ]; then
    corpus_note="none (no $corpus_label)"
elif ! holds_documents "$corpus"; then
    corpus_note="none ($corpus_label holds no *.xml files)"
else
    corpus_options=(--corpus "$corpus")
    corpus_note=$corpus_label
fi
if [ ${#corpus_options[@]} -eq 0 ]; then
    corpus_note="$corpus_note; the rows of the corpus documents are left out"
    echo "== corpus: $corpus_note" >&2
fi

./tools/setup.sh --bench

for preset in bench-native bench-win32; do
    ./tools/build-preset.sh --quiet "$preset" >&2
done

sections=$(mktemp -d)
win32="$root/build/bench-win32"
stop_wine() { (cd "$win32" && "$root/cmake/wine-run.sh" --stop) || true; }
trap 'stop_wine; rm -rf "$sections"' EXIT

echo "== natively" >&2
build/bench-native/benchmarks/vexa_benchmarks "${corpus_options[@]}" "${quick[@]}" >"$sections/1-native.md"
echo "== under Wine" >&2
(cd "$win32" && "$root/cmake/wine-run.sh" bin/vexa_benchmarks.exe "${quick[@]}") >"$sections/2-wine.md"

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
    echo "- Corpus: $corpus_note"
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
