#!/usr/bin/env bash
# The main job, shown: sets up a fresh machine if needed, builds the 32-bit
# Windows programs, and launches the sample plugins through the library under
# Wine, once in the host's process and once in the runtime's.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
echo "== building the win32 preset (host, library, sample install)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 --parallel "$jobs" --target vexa_host vexa_sample_install >/dev/null
exec ./tools/run-sample.sh build/win32
