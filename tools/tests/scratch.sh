# Sourced by the tests of tools/ after their own set -euo pipefail: `tools`,
# the folder of the commands under test; `scratch`, a folder of the test's
# own that goes when the test ends, however it ends; `fakes`, a folder in it
# for the stand-in commands a test puts first in PATH.
# shellcheck shell=bash disable=SC2034 # the variables are the tests' own
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fakes="$scratch/bin"
mkdir -p "$fakes"
