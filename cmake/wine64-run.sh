#!/usr/bin/env bash
# wine-run.sh for 64-bit Windows programs: the same commands, in a 64-bit
# Wine prefix of the build's own (which runs 32-bit programs as well).
export VEXA_WINEARCH=win64
exec "$(dirname "$0")/wine-run.sh" "$@"
