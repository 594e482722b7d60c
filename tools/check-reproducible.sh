#!/usr/bin/env bash
# Checks that a release build is reproducible: builds each release PRESET
# (default: win32-release and win64-release) twice, in two copies of the
# checkout's tracked files at paths of different lengths, packages each, and
# compares every file of the two packages (DLLs, programs, .debug files,
# import libraries, the CMake package) and the two ZIPs byte for byte.
#   check-reproducible.sh [--jobs N] [--with-checkout-builds] [PRESET...]
# The copies build without the tests, which change none of the shipped
# targets; --with-checkout-builds also compares the ZIP of the checkout's own
# build of the preset (build/PRESET/package/, as its workflow made it, with
# its tests), which must be fresh. The ZIPs are dated SOURCE_DATE_EPOCH, by
# default the time of the checkout's last commit; the first entry's time is
# checked against it. --jobs sets the parallel jobs (default: VEXA_JOBS, else
# every core). The copies stay in build/reproducible/ for a look at a
# difference.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/jobs.sh

usage() { echo "usage: $0 [--jobs N] [--with-checkout-builds] [PRESET...]" >&2; exit 2; }

jobs=$(parallel_jobs)
with_checkout_builds=false
while [ $# -gt 0 ]; do
    case "$1" in
        --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
        --with-checkout-builds) with_checkout_builds=true; shift ;;
        -*) usage ;;
        *) break ;;
    esac
done
require_positive_jobs "$jobs"
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(win32-release win64-release)

if [ ! -e .git ]; then
    echo "$0: $root is not a git checkout (no .git); the builds are made from copies of its tracked files" >&2
    exit 2
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
        echo "$0: no commit to date the packages with; set SOURCE_DATE_EPOCH" >&2
        exit 2
    }
fi
export SOURCE_DATE_EPOCH

# Two copies whose paths differ in length and depth, so that a path or an
# offset taken from it shows in the bytes.
work="$root/build/reproducible"
copies=("$work/one/vexa" "$work/the-second-copy/at/another/depth/vexa")
rm -rf "$work"
for copy in "${copies[@]}"; do
    mkdir -p "$copy"
    git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$copy"
done

version=$(sed -n 's/^project(VexaPluginLauncher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# Builds and packages PRESET in COPY; its output goes to a log that a failure
# names, with its end.
build_copy() {
    local copy=$1 preset=$2 log
    log="$copy/build/$preset.log"
    mkdir -p "$copy/build"
    if ! (cd "$copy" && cmake --preset "$preset" -DVEXA_BUILD_TESTS=OFF &&
        cmake --build --preset "$preset" --parallel "$jobs" &&
        cd "build/$preset" && cpack) >"$log" 2>&1; then
        echo "$0: building $preset in $copy failed; its output is in $log, which ends:" >&2
        tail -n 30 "$log" | sed 's/^/   /' >&2
        exit 1
    fi
}

# The staged install tree that CPack zipped.
staged_tree() {
    local copy=$1 preset=$2 name=$3
    find "$copy/build/$preset/package/_CPack_Packages" -mindepth 3 -maxdepth 3 -type d -name "$name" | head -n 1
}

# The ZIP's first entry's date and time (MS-DOS form, in its local header),
# as date prints them.
zip_first_entry_time() {
    local time date
    read -r time date < <(od -An -tu2 -j10 -N4 "$1")
    printf '%04d-%02d-%02d %02d:%02d:%02d\n' $(((date >> 9) + 1980)) $(((date >> 5) & 15)) $((date & 31)) \
        $((time >> 11)) $(((time >> 5) & 63)) $(((time & 31) * 2))
}

# Where two files part, in words that do not depend on the locale (cmp's own
# say "byte" or "char").
first_difference() {
    local offset
    offset=$(cmp -l "$1" "$2" 2>/dev/null | awk 'NR == 1 { print $1; exit }') || true
    if [ -n "$offset" ]; then
        echo "first differs at byte $offset"
    else
        echo "$(stat -c %s "$1") and $(stat -c %s "$2") bytes, the shorter the other's start"
    fi
}

failed=false
differ() {
    echo "   $1" >&2
    failed=true
}

for preset in "${presets[@]}"; do
    architecture=${preset%-release}
    name="VexaPluginLauncher-$version-$architecture"
    echo "== $preset: reproducible (two builds at two paths)"
    started=$SECONDS
    for copy in "${copies[@]}"; do
        build_copy "$copy" "$preset"
    done
    one=$(staged_tree "${copies[0]}" "$preset" "$name")
    two=$(staged_tree "${copies[1]}" "$preset" "$name")
    [ -n "$one" ] && [ -n "$two" ] || { echo "$0: CPack left no staged tree of $name" >&2; exit 1; }

    files=0
    while IFS= read -r file; do
        files=$((files + 1))
        if [ ! -f "$two/$file" ]; then
            differ "$file: only in the first build"
        elif ! cmp -s "$one/$file" "$two/$file"; then
            differ "$file: $(first_difference "$one/$file" "$two/$file")"
        fi
    done < <(cd "$one" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    while IFS= read -r file; do
        [ -f "$one/$file" ] || differ "$file: only in the second build"
    done < <(cd "$two" && find . -type f | sed 's|^\./||')
    # Two empty trees are the same as well: a package that ships nothing is
    # no proof.
    [ "$files" -gt 0 ] || differ "$name: CPack staged no files to compare"

    zips=("${copies[0]}/build/$preset/package/$name.zip" "${copies[1]}/build/$preset/package/$name.zip")
    if $with_checkout_builds; then
        zips+=("$root/build/$preset/package/$name.zip")
    fi
    for zip in "${zips[@]:1}"; do
        if ! cmp -s "${zips[0]}" "$zip"; then
            differ "${zip#"$root"/}: not the same bytes as ${zips[0]#"$root"/}: $(first_difference "${zips[0]}" "$zip")"
        fi
    done
    # A ZIP holds even seconds from 1980 on; zip takes an odd one up.
    zip_epoch=$(((SOURCE_DATE_EPOCH + 1) / 2 * 2))
    [ "$zip_epoch" -ge 315532800 ] || zip_epoch=315532800
    expected_time=$(date -u -d "@$zip_epoch" '+%Y-%m-%d %H:%M:%S')
    entry_time=$(zip_first_entry_time "${zips[0]}")
    [ "$entry_time" = "$expected_time" ] || differ "$name.zip: its entries are dated $entry_time, not $expected_time"

    $failed && break
    echo "   $files files and the ZIP ($(stat -c %s "${zips[0]}") bytes) the same in ${#zips[@]} builds," \
        "dated $expected_time UTC ($((SECONDS - started)) s)"
done

if $failed; then
    echo "$0: the builds above differ; both are in $work" >&2
    exit 1
fi
