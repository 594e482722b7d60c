#!/usr/bin/env bash
# The main job, shown: sets up a fresh machine if needed, builds the 32-bit
# Windows programs, and launches the sample plugins through the library under
# Wine, once in the host's process and once in the runtime's. VEXA_JOBS sets
# the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh

# The host, the library and the sample install.
./tools/build-preset.sh --quiet win32 vexa_host vexa_sample_install
exec ./tools/run-sample.sh build/win32
