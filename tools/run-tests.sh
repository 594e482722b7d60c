#!/usr/bin/env bash
# Sets up a fresh machine if needed and tests the scripts of tools/, then
# configures, builds and runs every test of seven builds: native (with
# sanitizers), 32-bit and 64-bit Windows Debug, the same two against log and
# lock libraries of MSVC's names, and 32-bit and 64-bit Windows
# release (under 32-bit or 64-bit Wine), the release ones through the steps of
# their workflows, which also package them; checks the sources' style, that
# the packages are reproducible (tools/check-reproducible.sh) and, last, builds
# the fuzz targets and runs each shortly (tools/fuzz.sh). VEXA_JOBS sets the
# parallel jobs of every build and test run (default: every core). Each phase
# line ("== ...") ends with the seconds since the start, and the last line
# gives the total, to read against CI's time limit.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/phase-times.sh
time_phases

./tools/setup.sh --tests

source tools/jobs.sh
jobs=$(parallel_jobs)
require_positive_jobs "$jobs"

echo "== tools: test"
for script_test in tools/tests/*_test.sh; do
    "$script_test"
done

# The *-maker-msvc builds import the log and lock libraries under MSVC's
# names and run every test against stand-ins that clang-cl built.
for preset in native win32 win64 win32-maker-msvc win64-maker-msvc; do
    ./tools/build-preset.sh --jobs "$jobs" "$preset"
    echo "== $preset: test"
    ctest --preset "$preset" --parallel "$jobs"
done

# The house style of the sources: their layout, one include form, and
# clang-tidy's checks over every translation unit of the builds.
echo "== style"
VEXA_JOBS=$jobs ./tools/check-style.sh

# What ships, in both architectures: configure, build, test (on the
# stripped binaries) and package; each ZIP must hold what a host and a plugin
# project need. These are the steps of the release workflows (the README's
# package commands) one by one, because a test preset's own number of jobs
# beats CTEST_PARALLEL_LEVEL, while the command line's beats the preset's.
version=$(sed -n 's/^project(VexaPluginLauncher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for architecture in win32 win64; do
    preset="$architecture-release"
    echo "== $preset: workflow (configure, build, test, package)"
    cmake --preset "$preset"
    cmake --build --preset "$preset" --parallel "$jobs"
    ctest --preset "$preset" --parallel "$jobs"
    cpack --preset "$preset"
    package="build/$preset/package/VexaPluginLauncher-$version-$architecture.zip"
    listing=$(cmake -E tar tf "$package")
    for entry in bin/VexaPluginLauncher.dll bin/VexaHost.exe include/vexa/plugin_launcher.h \
                 lib/VexaPluginLauncher.dll.a lib/VexaPluginLauncher.lib \
                 lib/cmake/VexaPluginLauncher/VexaPluginLauncherConfig.cmake; do
        if ! grep -qx "VexaPluginLauncher-$version-$architecture/$entry" <<<"$listing"; then
            echo "$package lacks $entry" >&2
            exit 1
        fi
    done
    echo "== package: $package ($(stat -c %s "$package") bytes)"
done

# Two more builds of each package at two other paths, and their ZIPs
# against the ones above: the same bytes, or the release is not what its
# commit says.
./tools/check-reproducible.sh --jobs "$jobs" --with-checkout-builds

# Enough to replay each target's seeds and working corpus and to try fresh
# inputs; with the fuzz build, the five targets add about a minute.
fuzz_seconds_per_target=10
FUZZ_BUILD_JOBS=$jobs ./tools/fuzz.sh "$fuzz_seconds_per_target"
