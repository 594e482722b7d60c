#!/usr/bin/env bash
# The fuzz command. Sets up a fresh machine if needed (clang with libFuzzer
# and the sanitizers included), builds the fuzz preset, and runs each
# libFuzzer target for SECONDS (default 60), one after the other.
#   fuzz.sh [SECONDS [TARGET...]]
# Each target runs in two passes, both with its dictionary
# (fuzz/dictionaries/xml.dict; pe.dict for the module reader's target):
#   - the main pass, on short inputs (up to 4 KB; the register target up to
#     its read limit and a little beyond; the module reader's target up to
#     the size of its largest seed, a program), from its working corpus and
#     its seeds (fuzz/seeds/TARGET);
#   - for the targets that read XML, when the shared corpus
#     ../shared/xml-corpus is there, a pass over its real documents: each is
#     run once whole, then mutated up to 64 KB for a tenth of SECONDS, from a
#     working corpus of its own (TARGET.large).
# After each pass the working corpus is merged (-merge=1) into the smallest
# set of its inputs that keeps its coverage, so that it stays small after long
# runs. The working corpora grow from run to run in build/fuzz/corpus/; an
# input that crashes a target is kept in build/fuzz/artifacts/TARGET/ and
# makes the command fail once every target has run. Each target's output is
# in build/fuzz/logs/TARGET*.log, or with FUZZ_CORPUS in DIR/logs, so that a
# short run beside a long one does not write into the long one's logs.
#
# Environment:
#   FUZZ_TOGETHER=1 runs the targets at the same time, one process each,
#                   instead of one after the other: the long run's form.
#   FUZZ_WORKERS=N  runs N processes of each target's main pass at once
#                   (libFuzzer's -jobs and -workers), each for SECONDS,
#                   sharing the working corpus; their logs are
#                   build/fuzz/logs/TARGET/fuzz-*.log.
#   FUZZ_CORPUS=DIR keeps the working corpora in DIR/TARGET instead, e.g. a
#                   fresh temporary folder for a run from the seeds alone,
#                   and the logs in DIR/logs.
#   FUZZ_BUILD_JOBS=N  parallel compile jobs (default 4).
set -euo pipefail
# A relative FUZZ_CORPUS names a folder from where the command was given.
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)

usage() { echo "usage: $0 [SECONDS [TARGET...]]" >&2; exit 2; }

all_targets=(xml_document_fuzzer node_tokenizer_fuzzer entity_decoder_fuzzer register_lookup_fuzzer pe_image_fuzzer)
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
# The module files of the seeds, read whole: their import tables lie at
# their ends.
pe_max_len=262144
# Short inputs reach every rule of the reader; the time per input grows with
# its length, and the main pass is where the executions are.
xml_max_len=4096
# The real documents' pass: long enough for their structure to matter.
large_max_len=65536
# Far beyond what any input takes; an input that reaches it hangs a target.
input_timeout_seconds=25

./tools/setup.sh --fuzz

workers=${FUZZ_WORKERS:-1}
case "$workers" in '' | *[!0-9]* | 0) echo "$0: FUZZ_WORKERS must be a positive number" >&2; exit 2 ;; esac
build_jobs=${FUZZ_BUILD_JOBS:-4}
case "$build_jobs" in '' | *[!0-9]* | 0) echo "$0: FUZZ_BUILD_JOBS must be a positive number" >&2; exit 2 ;; esac
together=${FUZZ_TOGETHER:-0}
case "$together" in 0 | 1) ;; *) echo "$0: FUZZ_TOGETHER must be 0 or 1" >&2; exit 2 ;; esac
corpus_root=${FUZZ_CORPUS:-"$build/corpus"}
case "$corpus_root" in /*) ;; *) corpus_root="$caller/$corpus_root" ;; esac
mkdir -p "$corpus_root"
corpus_root=$(cd "$corpus_root" && pwd)
logs="$build/logs"
[ -z "${FUZZ_CORPUS:-}" ] || logs="$corpus_root/logs"
for target in "${targets[@]}"; do
    case " ${all_targets[*]} " in *" $target "*) ;; *) echo "$0: no fuzz target $target" >&2; exit 2 ;; esac
done

# AddressSanitizer keeps freed blocks in a quarantine of 256 MB by default,
# which libFuzzer counts towards its memory limit of 2 GB: a target that
# frees much per input would be reported out of memory with nothing leaked.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"

# The register target writes a register file for every input; a folder in
# memory keeps the file system's write-back out of its time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

./tools/build-preset.sh --quiet --jobs "$build_jobs" fuzz

max_len_of() {
    case "$1" in
        register_lookup_fuzzer) echo "$register_max_len" ;;
        pe_image_fuzzer) echo "$pe_max_len" ;;
        *) echo "$xml_max_len" ;;
    esac
}

dictionary_of() {
    case "$1" in
        pe_image_fuzzer) echo "$root/fuzz/dictionaries/pe.dict" ;;
        *) echo "$root/fuzz/dictionaries/xml.dict" ;;
    esac
}

reads_xml() { [ "$1" != register_lookup_fuzzer ] && [ "$1" != pe_image_fuzzer ]; }

# "cov: N ft: M" of the log's last status line, where libFuzzer stopped.
final_coverage() {
    grep -aho 'cov: [0-9]* ft: [0-9]*' "$@" 2>/dev/null | tail -n 1
}

executions_in() {
    cat "$@" 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ total += $1 } END { print total + 0 }'
}

# An input that made a process die: a sanitizer's report or a failed check.
crash_log_among() {
    grep -alsE -e '^==[0-9]+== ?ERROR' -e 'check failed' "$@" | head -n 1 || true
}

# Keeps of a working corpus only the inputs that add coverage, smallest first.
merge_corpus() {
    local program=$1 corpus=$2 max_len=$3 log=$4
    local merged="$corpus.merging"
    rm -rf "$merged"
    mkdir -p "$merged"
    if "$program" -merge=1 -max_len="$max_len" -timeout="$input_timeout_seconds" "$merged" "$corpus" >"$log" 2>&1; then
        rm -rf "$corpus"
        mv "$merged" "$corpus"
    else
        rm -rf "$merged"
        echo "   merge of $corpus failed; the corpus is kept as it was (see $log)"
    fi
}

# Runs one pass: the program on the inputs for the seconds, in one process or
# in the workers. Sets pass_status, pass_executions, pass_coverage, pass_log.
run_pass() {
    local program=$1 name=$2 pass_seconds=$3 max_len=$4 pass_workers=$5
    shift 5
    local artifacts="$build/artifacts/$name/"
    local log="$logs/$name.log"
    mkdir -p "$artifacts" "$logs"
    local options=(-max_total_time="$pass_seconds" -max_len="$max_len" -timeout="$input_timeout_seconds"
        -dict="$(dictionary_of "${name%.large}")" -print_final_stats=1 -artifact_prefix="$artifacts")
    pass_status=0
    pass_log=$log
    if [ "$pass_workers" -eq 1 ]; then
        "$program" "${options[@]}" "$@" >"$log" 2>&1 || pass_status=$?
        pass_executions=$(executions_in "$log")
        pass_coverage=$(final_coverage "$log")
        return
    fi
    # libFuzzer writes one log per process into the current folder.
    local worker_logs="$logs/$name"
    rm -rf "$worker_logs"
    mkdir -p "$worker_logs"
    (cd "$worker_logs" && "$program" "${options[@]}" -jobs="$pass_workers" -workers="$pass_workers" "$@") \
        >"$log" 2>&1 || pass_status=$?
    # A process that found a crash ends with a non-zero status of its own.
    local crashed
    crashed=$(crash_log_among "$worker_logs"/fuzz-*.log)
    if [ -n "$crashed" ]; then
        pass_status=1
        pass_log=$crashed
    fi
    pass_executions=$(executions_in "$worker_logs"/fuzz-*.log)
    # Each process reaches its own coverage; the corpus they share holds the union.
    pass_coverage="$(for worker_log in "$worker_logs"/fuzz-*.log; do final_coverage "$worker_log"; done |
        sort -t' ' -k2,2n | tail -n 1) (the furthest process)"
}

report_pass() {
    local name=$1 elapsed=$2 corpus=$3 processes=$4
    local rate=0
    [ "$elapsed" -gt 0 ] && rate=$((pass_executions / elapsed / processes))
    printf '   %s: %s executions in %d s (%d/s per process), %s, corpus %d files\n' "$name" "$pass_executions" \
        "$elapsed" "$rate" "${pass_coverage:-no coverage line}" "$(find "$corpus" -type f | wc -l)"
    if [ "$pass_status" -ne 0 ]; then
        echo "   $name FAILED (exit status $pass_status); the end of $pass_log:"
        tail -n 30 "$pass_log" | sed 's/^/     /'
    fi
}

# The real documents, each run once whole and then mutated at their length.
run_large_pass() {
    local target=$1 program=$2
    local corpus="$corpus_root/$target.large"
    local large_seconds=$((seconds / 10))
    [ "$large_seconds" -gt 0 ] || large_seconds=1
    mkdir -p "$corpus" "$build/artifacts/$target.large" "$logs"
    local whole_log="$logs/$target.whole.log"
    if ! "$program" -timeout="$input_timeout_seconds" -artifact_prefix="$build/artifacts/$target.large/" \
        "$shared_corpus"/*.xml >"$whole_log" 2>&1; then
        echo "   $target FAILED on a whole real document; the end of $whole_log:"
        tail -n 30 "$whole_log" | sed 's/^/     /'
        return 1
    fi
    echo "   $target: every real document of $shared_corpus passes whole"
    local started
    started=$(date +%s)
    run_pass "$program" "$target.large" "$large_seconds" "$large_max_len" 1 "$corpus" "$shared_corpus"
    report_pass "$target.large" $(($(date +%s) - started)) "$corpus" 1
    [ "$pass_status" -eq 0 ] || return 1
    merge_corpus "$program" "$corpus" "$large_max_len" "$logs/$target.large.merge.log"
}

# Prints the target's lines; fails when a pass found a crash.
run_target() {
    local target=$1
    local program="$build/fuzz/$target"
    local corpus="$corpus_root/$target"
    [ -x "$program" ] || { echo "$0: no fuzz target $target" >&2; exit 2; }
    mkdir -p "$corpus"
    if [ "$workers" -eq 1 ]; then
        echo "== fuzz: $target for $seconds s"
    else
        echo "== fuzz: $target for $seconds s in $workers processes"
    fi
    local started failed=0
    started=$(date +%s)
    # libFuzzer adds what it finds to the first folder only.
    run_pass "$program" "$target" "$seconds" "$(max_len_of "$target")" "$workers" "$corpus" "$root/fuzz/seeds/$target"
    report_pass "$target" $(($(date +%s) - started)) "$corpus" "$workers"
    if [ "$pass_status" -ne 0 ]; then
        return 1
    fi
    merge_corpus "$program" "$corpus" "$(max_len_of "$target")" "$logs/$target.merge.log"
    if reads_xml "$target" && [ -d "$shared_corpus" ]; then
        run_large_pass "$target" "$program" || failed=1
    fi
    return "$failed"
}

if [ ! -d "$shared_corpus" ]; then
    echo "fuzz: no ../shared/xml-corpus beside the checkout (the shared corpus of real XML documents):" \
        "the XML targets run without their pass over real documents"
fi
failed=()
if [ "$together" -eq 1 ]; then
    # One process per target at once; each target's lines come when it ends.
    summaries="$logs/together"
    rm -rf "$summaries"
    mkdir -p "$summaries"
    pids=()
    for target in "${targets[@]}"; do
        run_target "$target" >"$summaries/$target" 2>&1 &
        pids+=($!)
    done
    for i in "${!targets[@]}"; do
        wait "${pids[$i]}" || failed+=("${targets[$i]}")
        cat "$summaries/${targets[$i]}"
    done
else
    for target in "${targets[@]}"; do
        run_target "$target" || failed+=("$target")
    done
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: crashes in ${failed[*]}; the inputs are in $build/artifacts/" >&2
    exit 1
fi
