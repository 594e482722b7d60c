#!/usr/bin/env bash
# The fuzz command. Sets up a fresh machine if needed (clang with libFuzzer
# and the sanitizers included), builds the fuzz preset, and runs each
# libFuzzer target for SECONDS (default 60), one after the other, on its
# working corpus, its seeds (fuzz/seeds/TARGET) and, for the targets that
# read XML, the shared corpus ../shared/xml-corpus when it is there.
#   fuzz.sh [SECONDS [TARGET...]]
# The working corpus grows from run to run in build/fuzz/corpus/TARGET; an
# input that crashes a target is kept in build/fuzz/artifacts/TARGET/ and
# makes the command fail once every target has run. Each target's output is
# in build/fuzz/logs/TARGET.log.
#
# Environment:
#   FUZZ_WORKERS=N  runs N processes of each target at once (libFuzzer's
#                   -jobs and -workers), each for SECONDS, sharing the working
#                   corpus; their logs are build/fuzz/logs/TARGET/fuzz-*.log.
#   FUZZ_CORPUS=DIR keeps the working corpora in DIR/TARGET instead, e.g. a
#                   fresh temporary folder for a run from the seeds alone.
#   FUZZ_BUILD_JOBS=N  parallel compile jobs (default 4).
set -euo pipefail
# A relative FUZZ_CORPUS names a folder from where the command was given.
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)

usage() { echo "usage: $0 [SECONDS [TARGET...]]" >&2; exit 2; }

all_targets=(xml_document_fuzzer node_tokenizer_fuzzer entity_decoder_fuzzer register_lookup_fuzzer)
seconds=${1:-60}
# libFuzzer takes 0 for "no limit".
case "$seconds" in '' | *[!0-9]* | 0) usage ;; esac
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

build="$root/build/fuzz"
shared_corpus="$root/../shared/xml-corpus"
# Beyond the 8-byte header and the 6999 register bytes that the lookup
# reads, so that registers cut at the read limit are fuzzed as well.
register_max_len=7100
# Large enough for real documents; longer corpus files are read up to this.
xml_max_len=65536
# Far beyond what any input takes; an input that reaches it hangs a target.
input_timeout_seconds=25

./tools/setup.sh --fuzz

workers=${FUZZ_WORKERS:-1}
case "$workers" in '' | *[!0-9]* | 0) echo "$0: FUZZ_WORKERS must be a positive number" >&2; exit 2 ;; esac
build_jobs=${FUZZ_BUILD_JOBS:-4}
case "$build_jobs" in '' | *[!0-9]* | 0) echo "$0: FUZZ_BUILD_JOBS must be a positive number" >&2; exit 2 ;; esac
corpus_root=${FUZZ_CORPUS:-"$build/corpus"}
case "$corpus_root" in /*) ;; *) corpus_root="$caller/$corpus_root" ;; esac
mkdir -p "$corpus_root"
corpus_root=$(cd "$corpus_root" && pwd)

./tools/build-preset.sh --quiet --jobs "$build_jobs" fuzz

max_len_of() {
    case "$1" in
        register_lookup_fuzzer) echo "$register_max_len" ;;
        *) echo "$xml_max_len" ;;
    esac
}

reads_xml() { [ "$1" != register_lookup_fuzzer ]; }

# "cov: N ft: M" of the log's last status line, where libFuzzer stopped.
final_coverage() {
    grep -ho 'cov: [0-9]* ft: [0-9]*' "$@" 2>/dev/null | tail -n 1
}

failed=()
run_target() {
    local target=$1
    local program="$build/fuzz/$target"
    local corpus="$corpus_root/$target"
    local artifacts="$build/artifacts/$target/"
    local log="$build/logs/$target.log"
    [ -x "$program" ] || { echo "$0: no fuzz target $target" >&2; exit 2; }
    mkdir -p "$corpus" "$artifacts" "$build/logs"

    # libFuzzer adds what it finds to the first folder only.
    local inputs=("$corpus" "$root/fuzz/seeds/$target")
    if reads_xml "$target" && [ -d "$shared_corpus" ]; then
        inputs+=("$shared_corpus")
    fi

    local options=(-max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout="$input_timeout_seconds"
        -print_final_stats=1 -artifact_prefix="$artifacts")
    local started status=0 executions coverage report_log="$log"
    started=$(date +%s)
    if [ "$workers" -eq 1 ]; then
        echo "== fuzz: $target for $seconds s"
        "$program" "${options[@]}" "${inputs[@]}" >"$log" 2>&1 || status=$?
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        coverage=$(final_coverage "$log")
    else
        echo "== fuzz: $target for $seconds s in $workers processes"
        # libFuzzer writes one log per process into the current folder.
        local worker_logs="$build/logs/$target"
        rm -rf "$worker_logs"
        mkdir -p "$worker_logs"
        (cd "$worker_logs" && "$program" "${options[@]}" -jobs="$workers" -workers="$workers" "${inputs[@]}") \
            >"$log" 2>&1 || status=$?
        # A process that found a crash ends with a non-zero status of its own.
        local crashed
        crashed=$(grep -lsE -e '^==[0-9]+== ?ERROR' -e 'check failed' "$worker_logs"/fuzz-*.log | head -n 1 || true)
        if [ -n "$crashed" ]; then
            status=1
            report_log=$crashed
        fi
        executions=$(cat "$worker_logs"/fuzz-*.log 2>/dev/null |
            sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ total += $1 } END { print total + 0 }')
        # Each process reaches its own coverage; the corpus they share holds the union.
        coverage="$(for worker_log in "$worker_logs"/fuzz-*.log; do final_coverage "$worker_log"; done |
            sort -t' ' -k2,2n | tail -n 1) (the furthest process)"
    fi
    local elapsed=$(($(date +%s) - started))
    printf '   %s: %s executions in %d s, %s, corpus %d files\n' "$target" "${executions:-no}" "$elapsed" \
        "${coverage:-no coverage line}" "$(find "$corpus" -type f | wc -l)"
    if [ "$status" -ne 0 ]; then
        echo "   $target FAILED (exit status $status); the end of $report_log:"
        tail -n 30 "$report_log" | sed 's/^/     /'
        failed+=("$target")
    fi
}

if [ ! -d "$shared_corpus" ]; then
    echo "fuzz: no ../shared/xml-corpus beside the checkout (the shared corpus of real XML documents):" \
        "the XML targets run on their seeds and working corpora alone"
fi
for target in "${targets[@]}"; do
    run_target "$target"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: crashes in ${failed[*]}; the inputs are in $build/artifacts/" >&2
    exit 1
fi
