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
set -euo pipefail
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

jobs=$(nproc 2>/dev/null || echo 2)
echo "== fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$jobs" >/dev/null

max_len_of() {
    case "$1" in
        register_lookup_fuzzer) echo "$register_max_len" ;;
        *) echo "$xml_max_len" ;;
    esac
}

reads_xml() { [ "$1" != register_lookup_fuzzer ]; }

failed=()
run_target() {
    local target=$1
    local program="$build/fuzz/$target"
    local corpus="$build/corpus/$target"
    local artifacts="$build/artifacts/$target/"
    local log="$build/logs/$target.log"
    [ -x "$program" ] || { echo "$0: no fuzz target $target" >&2; exit 2; }
    mkdir -p "$corpus" "$artifacts" "$build/logs"

    # libFuzzer adds what it finds to the first folder only.
    local inputs=("$corpus" "$root/fuzz/seeds/$target")
    if reads_xml "$target"; then
        if [ -d "$shared_corpus" ]; then
            inputs+=("$shared_corpus")
        else
            echo "   (no $shared_corpus: $target runs on its seeds alone)"
        fi
    fi

    echo "== fuzz: $target for $seconds s"
    local started status=0
    started=$(date +%s)
    "$program" -max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout="$input_timeout_seconds" \
        -print_final_stats=1 -artifact_prefix="$artifacts" "${inputs[@]}" >"$log" 2>&1 || status=$?
    local elapsed=$(($(date +%s) - started))
    local executions
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    printf '   %s: %s executions in %d s, corpus %d files\n' "$target" "${executions:-no}" "$elapsed" \
        "$(find "$corpus" -type f | wc -l)"
    if [ "$status" -ne 0 ]; then
        echo "   $target FAILED (exit status $status); the end of $log:"
        tail -n 30 "$log" | sed 's/^/     /'
        failed+=("$target")
    fi
}

for target in "${targets[@]}"; do
    run_target "$target"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: crashes in ${failed[*]}; the inputs are in $build/artifacts/" >&2
    exit 1
fi
