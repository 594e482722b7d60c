#!/usr/bin/env bash
# Sets up a fresh machine if needed, then configures, builds and runs every
# test of both builds: native (with sanitizers) and 32-bit Windows (under Wine);
# last, a short run of each fuzz target (tools/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh --fuzz

jobs=$(nproc 2>/dev/null || echo 2)
for preset in native win32; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --parallel "$jobs"
    echo "== $preset: test"
    ctest --preset "$preset" --parallel "$jobs"
done

# Enough to replay each target's seeds and working corpus and to try fresh
# inputs; with the fuzz build, the four targets add under a minute.
fuzz_seconds_per_target=10
./tools/fuzz.sh "$fuzz_seconds_per_target"
