#!/usr/bin/env bash
# tools/setup.sh against a stand-in package manager: a fake apt-get, dpkg,
# dpkg-query, sudo and id first in PATH, whose state is a few files, so that
# nothing is installed and no package source is asked. Each case sets which
# packages are missing, which the package sources lack and whose user runs it,
# and checks the status, the package manager's calls in order and how much the
# script prints.
set -euo pipefail
tools=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fakes="$scratch/bin"
mkdir -p "$fakes"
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
# As the real one, prints a line per package and step; asks questions (and
# fails, its input being closed) unless the front end is noninteractive.
cat >"$fakes/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "${FAKE_AS_ROOT:-}apt-get $*" >>"$FAKE_STATE/calls"
if [ "$1" = update ]; then
    for index in $(seq 1 200); do echo "Get:$index http://deb.example/debian bookworm/main Packages"; done
    exit "${FAKE_UPDATE_STATUS:-0}"
fi
shift
packages=()
for argument in "$@"; do
    case "$argument" in -*) ;; *) packages+=("$argument") ;; esac
done
for package in "${packages[@]}"; do
    if grep -qxF -- "$package" "$FAKE_STATE/unknown"; then
        echo "E: Unable to locate package $package"
        exit 100
    fi
done
if [ "${DEBIAN_FRONTEND:-}" != noninteractive ]; then
    echo "debconf: unable to initialize frontend: Dialog"
    echo "E: Sub-process /usr/bin/dpkg returned an error code (1)"
    exit 100
fi
for package in "${packages[@]}"; do
    for step in Selecting Preparing Unpacking Setting; do
        for file in $(seq 1 40); do echo "$step $package ($file) ..."; done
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
# name | options | missing | unknown to the package sources | foreign architectures | user id |
#   status | calls, ';' between them | at most this many lines printed
cases=(
"everything present|--tests||||0|0||0"
"the checkers of the test command missing|--tests|clang-format-14 clang-tidy-14||i386|0|0|apt-get update;$install clang-format-14 clang-tidy-14|1"
"the checkers are not in the default set|--bench|clang-format-14 libpugixml-dev||i386|0|0|apt-get update;$install libpugixml-dev|1"
"a package the sources lack|--tests|clang-tidy-14|clang-tidy-14|i386|0|1|apt-get update;$install clang-tidy-14|20"
"wine32 on a machine without i386|--fuzz|wine32:i386|||0|0|dpkg --add-architecture i386;apt-get update;$install wine32:i386|1"
"wine32 where i386 is there|--fuzz|wine32:i386||i386|0|0|apt-get update;$install wine32:i386|1"
"not root: through sudo|--tests|clang libclang-rt-dev||i386|1000|0|sudo apt-get update;sudo $install clang libclang-rt-dev|1"
"a package asked for twice is installed once|--fuzz --tests|clang||i386|0|0|apt-get update;$install clang|1"
"an unknown option|--clang|clang||i386|0|2||1"
)

failures=0
fail() { echo "setup_test: $case_name: $*" >&2; failures=$((failures + 1)); }

run_case() {
    local options missing unknown architectures uid expected_status expected_calls max_lines
    IFS='|' read -r case_name options missing unknown architectures uid expected_status expected_calls max_lines <<<"$1"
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
    PATH="$fakes:$PATH" FAKE_STATE="$state" FAKE_UID="$uid" SETUP_LOG="$log" \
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
[ "$failures" -eq 0 ] || exit 1
echo "setup_test: passed"
