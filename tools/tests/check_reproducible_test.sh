#!/usr/bin/env bash
# tools/check-reproducible.sh in a small git checkout, against a fake cmake
# and cpack first in PATH: the configure and build do nothing, and cpack
# stages a package and writes a ZIP whose first entry is dated as a case
# says. A case makes the copy at the longer path (or the checkout's own
# build) differ, and checks the status and the differences named.
set -euo pipefail
# shellcheck source=tools/tests/scratch.sh
source "$(dirname "$0")/scratch.sh"

cat >"$fakes/cmake" <<'FAKE'
#!/usr/bin/env bash
case "$1" in
    --preset) mkdir -p "build/$2" ;;
    --build) [ "${FAKE_BUILD_FAILS:-}" != yes ] || { echo "error: the fake build fails"; exit 1; } ;;
    *) echo "fake cmake: unexpected $*" >&2; exit 2 ;;
esac
FAKE
# Stages bin/VexaPluginLauncher.dll and its .debug file. FAKE_CHANGE=WHERE:HOW
# alters the package of the build whose folder holds WHERE: "byte" the DLL's
# third byte, "short" the DLL cut after it, "extra" one file more, "empty" no
# file at all, "zip" the ZIP's bytes after the header. The ZIP's first entry
# is dated FAKE_ZIP_EPOCH (default SOURCE_DATE_EPOCH).
cat >"$fakes/cpack" <<'FAKE'
#!/usr/bin/env bash
preset=$(basename "$PWD")
name="VexaPluginLauncher-1.2.3-${preset%-release}"
staged="package/_CPack_Packages/${preset%-release}/ZIP/$name"
mkdir -p "$staged/bin"
printf 'MZ\x90\x00binary' >"$staged/bin/VexaPluginLauncher.dll"
printf 'debug information' >"$staged/bin/VexaPluginLauncher.dll.debug"
change=
case "${FAKE_CHANGE:-}" in *:*) [[ $PWD != *"${FAKE_CHANGE%%:*}"* ]] || change=${FAKE_CHANGE#*:} ;; esac
case "$change" in
    byte) printf 'MZ\x91\x00binary' >"$staged/bin/VexaPluginLauncher.dll" ;;
    short) printf 'MZ\x90' >"$staged/bin/VexaPluginLauncher.dll" ;;
    extra) echo more >"$staged/bin/extra.txt" ;;
    empty) rm -rf "${staged:?}/bin" ;;
esac
# The local header's MS-DOS time and date, an odd second taken up as zip does.
epoch=${FAKE_ZIP_EPOCH:-$SOURCE_DATE_EPOCH}
read -r year month day hour minute second < <(date -u -d "@$(((epoch + 1) / 2 * 2))" '+%Y %-m %-d %-H %-M %-S')
dos_time=$(((hour << 11) | (minute << 5) | (second / 2)))
dos_date=$((((year - 1980) << 9) | (month << 5) | day))
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"; }
{
    printf 'PK\x03\x04\x14\x00\x00\x00\x08\x00'
    le16 "$dos_time"
    le16 "$dos_date"
    if [ "$change" = zip ]; then printf 'other'; else printf 'entries'; fi
} >"package/$name.zip"
FAKE
chmod +x "$fakes"/*

checkout="$scratch/checkout"
mkdir -p "$checkout/tools"
cp "$tools/check-reproducible.sh" "$tools/jobs.sh" "$checkout/tools/"
echo 'project(VexaPluginLauncher VERSION 1.2.3 LANGUAGES CXX)' >"$checkout/CMakeLists.txt"
(
    cd "$checkout"
    git init -q .
    git add .
    GIT_COMMITTER_DATE='@1798898176 +0000' git -c user.name=t -c user.email=t@example.invalid commit -q -m t
)

# The checkout's own build, as its workflow left it, changed as HOW says.
checkout_build() {
    rm -rf "$checkout/build/win32-release"
    mkdir -p "$checkout/build/win32-release"
    (cd "$checkout/build/win32-release" &&
        SOURCE_DATE_EPOCH=1798898176 FAKE_CHANGE="checkout/build/win32-release:$1" PATH="$fakes:$PATH" cpack)
}

dll=bin/VexaPluginLauncher.dll
zip=build/win32-release/package/VexaPluginLauncher-1.2.3-win32.zip
# name | environment (words) | the change of the checkout's own build | options | status |
#   lines the output must hold, ';' between them
cases=(
"the same bytes|||win32-release|0|2 files and the ZIP (21 bytes) the same in 2 builds, dated 2027-01-02 13:56:16 UTC"
"against the checkout's build too|||--with-checkout-builds win32-release|0|the same in 3 builds"
"the time of SOURCE_DATE_EPOCH, odd seconds taken up|SOURCE_DATE_EPOCH=1798898177||win32-release|0|dated 2027-01-02 13:56:18 UTC"
"a byte of a DLL|FAKE_CHANGE=the-second-copy:byte||win32-release|1|   $dll: first differs at byte 3;the builds above differ"
"a DLL cut short|FAKE_CHANGE=the-second-copy:short||win32-release|1|   $dll: 10 and 3 bytes, the shorter the other's start"
"a file only in one build|FAKE_CHANGE=the-second-copy:extra||win32-release|1|   bin/extra.txt: only in the second build"
"nothing staged in either build|FAKE_CHANGE=reproducible:empty||win32-release|1|   VexaPluginLauncher-1.2.3-win32: CPack staged no files to compare;the builds above differ"
"the ZIP alone|FAKE_CHANGE=the-second-copy:zip||win32-release|1|depth/vexa/$zip: not the same bytes as build/reproducible/one/vexa/$zip: first differs at byte 15"
"the checkout's build differs||zip|--with-checkout-builds win32-release|1|   $zip: not the same bytes as build/reproducible/one/vexa/$zip"
"the checkout's build only when asked||zip|win32-release|0|the same in 2 builds"
"the ZIP dated otherwise|FAKE_ZIP_EPOCH=315532800||win32-release|1|its entries are dated 1980-01-01 00:00:00, not 2027-01-02 13:56:16"
"a build that fails|FAKE_BUILD_FAILS=yes||win32-release|1|building win32-release in $checkout/build/reproducible/one/vexa failed;   error: the fake build fails"
"no jobs|VEXA_JOBS=0||win32-release|2|the jobs must be a positive number"
)

failures=0
for row in "${cases[@]}"; do
    IFS='|' read -r case_name environment checkout_change options expected_status expected_lines <<<"$row"
    checkout_build "$checkout_change"
    status=0
    # shellcheck disable=SC2086 # the environment and the options are words
    (cd "$checkout" && env -u SOURCE_DATE_EPOCH PATH="$fakes:$PATH" $environment \
        tools/check-reproducible.sh $options) >"$scratch/out" 2>&1 || status=$?
    problems=()
    [ "$status" -eq "$expected_status" ] || problems+=("exit status $status, expected $expected_status")
    IFS=';' read -r -a lines <<<"$expected_lines"
    for line in "${lines[@]}"; do
        grep -qF -- "$line" "$scratch/out" || problems+=("no line with '$line'")
    done
    if [ ${#problems[@]} -gt 0 ]; then
        echo "check_reproducible_test: FAILED $case_name: ${problems[*]}; it printed:" >&2
        sed 's/^/   | /' "$scratch/out" >&2
        failures=$((failures + 1))
    fi
done
# A copy without .git, whose tracked files are not known: one line.
copy="$scratch/copy"
mkdir -p "$copy/tools"
cp "$tools/check-reproducible.sh" "$tools/jobs.sh" "$copy/tools/"
status=0
(cd "$copy" && SOURCE_DATE_EPOCH=1798898176 PATH="$fakes:$PATH" tools/check-reproducible.sh) >"$scratch/out" 2>&1 ||
    status=$?
if [ "$status" -ne 2 ] || [ "$(wc -l <"$scratch/out")" -ne 1 ] || ! grep -q 'is not a git checkout' "$scratch/out"; then
    echo "check_reproducible_test: FAILED a copy without .git: status $status; it printed:" >&2
    sed 's/^/   | /' "$scratch/out" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "check_reproducible_test: passed"
