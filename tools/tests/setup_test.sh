#!/usr/bin/env bash
# tools/setup.sh against a stand-in package manager: a fake apt-get, dpkg,
# dpkg-query, sudo and id first in PATH, whose state is a few files, so that
# nothing is installed and no package source is asked. Each case sets which
# packages are missing, which the package sources lack and whose user runs it,
# and checks the status, the package manager's calls in order and how much the
# script prints.
set -euo pipefail
# shellcheck source=tools/tests/scratch.sh
source "$(dirname "$0")/scratch.sh"

# Every package is installed unless it is in $FAKE_STATE/missing.
cat >"$fakes/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package=${*: -1}
if grep -qxF -- "$package" "$FAKE_STATE/missing"; then
    echo "dpkg-query: no packages found matching $package" >&2
    exit 1
fi
echo -n "install ok installed"
FAKE
cat >"$fakes/dpkg" <<'FAKE'
#!/usr/bin/env bash
case "$1" in
    --print-foreign-architectures) cat "$FAKE_STATE/architectures" ;;
    --add-architecture)
        echo "${FAKE_AS_ROOT:-}dpkg $*" >>"$FAKE_STATE/calls"
        echo "$2" >>"$FAKE_STATE/architectures" ;;
    *) echo "fake dpkg: unexpected $*" >&2; exit 2 ;;
esac
FAKE
# As the real one, prints a line per package and step, and with
# APT::Status-Fd=2 the status lines on the standard error; asks questions (and
# fails, its input being closed) unless the front end is noninteractive. With
# --print-uris it only lists two archives of 1.25 MB per package: the
# package's and a library's.
cat >"$fakes/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "${FAKE_AS_ROOT:-}apt-get $*" >>"$FAKE_STATE/calls"
if [ "$1" = update ]; then
    for index in $(seq 1 200); do echo "Get:$index http://deb.example/debian bookworm/main Packages"; done
    exit "${FAKE_UPDATE_STATUS:-0}"
fi
shift
packages=()
print_uris=false
status_fd=
while [ $# -gt 0 ]; do
    case "$1" in
        --print-uris) print_uris=true ;;
        -o) status_fd=${2#APT::Status-Fd=}; shift ;;
        -*) ;;
        *) packages+=("$1") ;;
    esac
    shift
done
for package in "${packages[@]}"; do
    if grep -qxF -- "$package" "$FAKE_STATE/unknown"; then
        echo "E: Unable to locate package $package" >&2
        exit 100
    fi
done
if $print_uris; then
    for package in "${packages[@]}"; do
        for archive in "${package%%:*}" "lib${package%%:*}"; do
            echo "'http://deb.example/debian/pool/$archive.deb' ${archive}_1.0_amd64.deb 1250000 SHA256:0123"
        done
    done
    exit 0
fi
if [ "${DEBIAN_FRONTEND:-}" != noninteractive ]; then
    echo "debconf: unable to initialize frontend: Dialog"
    echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2
    exit 100
fi
status() { [ "$status_fd" != 2 ] || echo "$*" >&2; }
count=${#packages[@]}
for ((index = 0; index < count; index++)); do
    echo "Get:$((index + 1)) http://deb.example/debian bookworm/main ${packages[index]}"
    status "dlstatus:$((index + 1)):$((100 * index / count)).5000:Retrieving file $((index + 1)) of $count"
done
if [ -n "${FAKE_FETCH_FAILS:-}" ]; then
    echo "E: Failed to fetch http://deb.example/debian/pool/$FAKE_FETCH_FAILS.deb  Connection timed out" >&2
    exit 100
fi
for ((index = 0; index < count; index++)); do
    package=${packages[index]}
    for step in Selecting Preparing Unpacking Setting; do
        for file in $(seq 1 40); do echo "$step $package ($file) ..."; done
        status "pmstatus:$package:$((100 * index / count)):$step $package"
    done
    grep -vxF -- "$package" "$FAKE_STATE/missing" >"$FAKE_STATE/missing.new" || true
    mv "$FAKE_STATE/missing.new" "$FAKE_STATE/missing"
done
FAKE
# As the real one, clears the environment.
cat >"$fakes/sudo" <<'FAKE'
#!/usr/bin/env bash
exec env -i PATH="$PATH" FAKE_STATE="$FAKE_STATE" FAKE_AS_ROOT="sudo " "$@"
FAKE
cat >"$fakes/id" <<'FAKE'
#!/usr/bin/env bash
[ "$1" = -u ] && echo "$FAKE_UID"
FAKE
chmod +x "$fakes"/*

# None of the real package manager may be reached.
for command in apt-get dpkg dpkg-query sudo id; do
    if [ "$(PATH="$fakes:$PATH" command -v "$command")" != "$fakes/$command" ]; then
        echo "setup_test: the stand-in $command is not the one found; nothing was run" >&2
        exit 1
    fi
done

# The fake's install fails unless the front end reaches it as noninteractive.
install="apt-get install -y --no-install-recommends"
# The two calls of an installation: the list of what it downloads, then the
# installation with its status lines.
installs() { echo "$1$install $2 --print-uris -qq;$1$install $2 -o APT::Status-Fd=2"; }
# name | options | missing | unknown to the package sources | foreign architectures | user id |
#   status | calls, ';' between them | the download announced | at most this many lines printed
cases=(
"everything present|--tests||||0|0|||0"
"a minimal root lacks git|--tests|git||i386|0|0|apt-get update;$(installs '' git)|2 files, 2.5 MB|6"
"the checkers of the test command missing|--tests|clang-format-14 clang-tidy-14||i386|0|0|apt-get update;$(installs '' 'clang-format-14 clang-tidy-14')|4 files, 5.0 MB|6"
"the checkers are not in the default set|--bench|clang-format-14 libpugixml-dev||i386|0|0|apt-get update;$(installs '' libpugixml-dev)|2 files, 2.5 MB|6"
"a package the sources lack|--tests|clang-tidy-14|clang-tidy-14|i386|0|1|apt-get update;$install clang-tidy-14 --print-uris -qq||20"
"wine32 on a machine without i386|--fuzz|wine32:i386|||0|0|dpkg --add-architecture i386;apt-get update;$(installs '' wine32:i386)|2 files, 2.5 MB|6"
"wine32 where i386 is there|--fuzz|wine32:i386||i386|0|0|apt-get update;$(installs '' wine32:i386)|2 files, 2.5 MB|6"
"not root: through sudo|--tests|clang libclang-rt-dev||i386|1000|0|sudo apt-get update;$(installs 'sudo ' 'clang libclang-rt-dev')|4 files, 5.0 MB|6"
"a package asked for twice is installed once|--fuzz --tests|clang||i386|0|0|apt-get update;$(installs '' clang)|2 files, 2.5 MB|6"
"an unknown option|--clang|clang||i386|0|2|||1"
)

failures=0
fail() { echo "setup_test: $case_name: $*" >&2; failures=$((failures + 1)); }

run_case() {
    local options missing unknown architectures uid expected_status expected_calls download max_lines
    IFS='|' read -r case_name options missing unknown architectures uid expected_status expected_calls download \
        max_lines <<<"$1"
    local state="$scratch/state"
    rm -rf "$state"
    mkdir -p "$state"
    tr ' ' '\n' <<<"$missing" | sed '/^$/d' >"$state/missing"
    tr ' ' '\n' <<<"$unknown" | sed '/^$/d' >"$state/unknown"
    tr ' ' '\n' <<<"$architectures" | sed '/^$/d' >"$state/architectures"
    : >"$state/calls"
    local log="$scratch/setup.log" status=0
    rm -f "$log"
    # shellcheck disable=SC2086 # the options are words
    # Progress as often as a slow installation shows it: once per phase.
    PATH="$fakes:$PATH" FAKE_STATE="$state" FAKE_UID="$uid" SETUP_LOG="$log" SETUP_PROGRESS_SECONDS=3600 \
        "$tools/setup.sh" $options >"$scratch/out" 2>&1 || status=$?

    [ "$status" -eq "$expected_status" ] || fail "exit status $status, expected $expected_status"
    local calls
    calls=$(paste -sd';' "$state/calls")
    [ "$calls" = "$expected_calls" ] || fail "calls '$calls', expected '$expected_calls'"
    local lines
    lines=$(wc -l <"$scratch/out")
    [ "$lines" -le "$max_lines" ] || fail "printed $lines lines, at most $max_lines expected"
    if [ -n "$expected_calls" ]; then
        grep -qF "$log" "$scratch/out" || fail "the log $log is not named"
        grep -q '^Unpacking\|^Get:\|^E: ' "$scratch/out" && fail "the package manager's output is printed"
        grep -q '^Get:1 ' "$log" || fail "the log lacks the package manager's output"
    fi
    if [ -n "$download" ]; then
        grep -qxF "setup: $download to download with what they need" "$scratch/out" ||
            fail "the download of $download is not announced"
        grep -q '^setup: downloading, ' "$scratch/out" || fail "no progress of the download"
        grep -q '^setup: installing, ' "$scratch/out" || fail "no progress of the installation"
    fi
    if [ "$expected_status" -eq 1 ]; then
        grep -qF "E: Unable to locate package $unknown" "$scratch/out" ||
            fail "the failure's reason is not shown from the log's end"
    fi
}

for row in "${cases[@]}"; do
    failures_before=$failures
    run_case "$row"
    if [ "$failures" -ne "$failures_before" ]; then
        echo "setup_test: FAILED $case_name; it printed:" >&2
        sed 's/^/   | /' "$scratch/out" >&2
    fi
done
# Every status line shown, as a slow installation shows one every few
# seconds: a package spelled with its architecture keeps it in the text.
case_name="every status line"
state="$scratch/state"
rm -rf "$state" && mkdir -p "$state"
printf '%s\n' git wine32:i386 >"$state/missing"
: >"$state/unknown"
echo i386 >"$state/architectures"
PATH="$fakes:$PATH" FAKE_STATE="$state" FAKE_UID=0 SETUP_LOG="$scratch/setup.log" SETUP_PROGRESS_SECONDS=0 \
    "$tools/setup.sh" --fuzz >"$scratch/out" 2>&1 || fail "exit status $?"
expected_progress="setup: downloading, 0% (Retrieving file 1 of 2)
setup: downloading, 50% (Retrieving file 2 of 2)"
for package in git wine32:i386; do
    percent=0
    [ "$package" = git ] || percent=50
    for step in Selecting Preparing Unpacking Setting; do
        expected_progress+=$'\n'"setup: installing, $percent% ($step $package)"
    done
done
progress=$(grep -E '^setup: (downloading|installing), ' "$scratch/out" || true)
if [ "$progress" != "$expected_progress" ]; then
    fail "shown
$progress
expected
$expected_progress"
fi

# A download that fails among the status lines: its error reaches the log,
# and so the failure's report.
case_name="a failed download"
rm -rf "$state" && mkdir -p "$state"
echo git >"$state/missing"
: >"$state/unknown"
echo i386 >"$state/architectures"
status=0
PATH="$fakes:$PATH" FAKE_STATE="$state" FAKE_UID=0 SETUP_LOG="$scratch/setup.log" FAKE_FETCH_FAILS=git \
    "$tools/setup.sh" >"$scratch/out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
grep -qF "E: Failed to fetch http://deb.example/debian/pool/git.deb" "$scratch/out" ||
    fail "its error is not shown from the log's end: $(cat "$scratch/out")"

[ "$failures" -eq 0 ] || exit 1
echo "setup_test: passed"
