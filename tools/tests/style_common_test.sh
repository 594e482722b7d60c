#!/usr/bin/env bash
# tools/style-common.sh in a checkout whose path reads otherwise as a pattern.
# style_tidy_arguments against compilation databases of a few and of many
# units, whose compiler is a fake that names its target and its C++ include
# folders: checks the arguments clang-tidy is given, and that a database
# larger than a pipe's buffer does not stop the caller. Then the units and
# the header filter taken from that checkout.
set -euo pipefail
# shellcheck source=tools/tests/scratch.sh
source "$(dirname "$0")/scratch.sh"

tree="$scratch/c++ (tree)"
mkdir -p "$tree/tools" "$scratch/bin" "$scratch/include/c++/12" "$scratch/include/c++/12/backward"
cp "$tools/style-common.sh" "$tools/jobs.sh" "$tree/tools/"

# Answers as a GCC driver does: the machine, and the search list of -v on
# the standard error.
make_compiler() {
    local name=$1 machine=$2
    cat >"$scratch/bin/$name" <<FAKE
#!/usr/bin/env bash
if [ "\$1" = -dumpmachine ]; then
    echo $machine
    exit 0
fi
{
    echo '#include <...> search starts here:'
    echo ' $scratch/include/c++/12'
    echo ' $scratch/include/c++/12/backward'
    echo ' /usr/include'
    echo 'End of search list.'
} >&2
FAKE
    chmod +x "$scratch/bin/$name"
}
make_compiler cross-g++ i686-w64-mingw32
make_compiler native-g++ x86_64-linux-gnu

# A database of UNITS units, each compiled by COMPILER.
write_database() {
    local preset=$1 compiler=$2 units=$3 unit
    mkdir -p "$tree/build/$preset"
    {
        echo '['
        for unit in $(seq 1 "$units"); do
            echo '{'
            echo "  \"directory\": \"$tree/build/$preset\","
            echo "  \"command\": \"$scratch/bin/$compiler -DUNIT=$unit -o unit$unit.o -c $tree/unit$unit.cpp\","
            echo "  \"file\": \"$tree/unit$unit.cpp\""
            echo '},'
        done
        echo ']'
    } >"$tree/build/$preset/compile_commands.json"
}

cross_arguments="--extra-arg=--target=i686-w64-mingw32;--extra-arg=-nostdinc++;--extra-arg=-isystem$scratch/include/c++/12;--extra-arg=-isystem$scratch/include/c++/12/backward"

# name | compiler | units | the arguments, ';' between them
cases=(
"native compiler, one unit|native-g++|1|"
"native compiler, many units|native-g++|2000|"
"cross compiler, one unit|cross-g++|1|$cross_arguments"
"cross compiler, a few units|cross-g++|80|$cross_arguments"
"cross compiler, more units than a pipe's buffer holds commands of|cross-g++|2000|$cross_arguments"
)

failures=0
for row in "${cases[@]}"; do
    IFS='|' read -r case_name compiler units expected <<<"$row"
    write_database demo "$compiler" "$units"
    status=0
    (cd "$tree" && bash -c 'set -euo pipefail; source tools/style-common.sh; style_tidy_arguments demo' \
        >"$scratch/out" 2>&1) || status=$?
    made=$(paste -sd';' "$scratch/out")
    if [ "$status" -ne 0 ] || [ "$made" != "$expected" ]; then
        echo "style_common_test: FAILED $case_name: status $status, arguments '$made', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
done
# The check of a copy without .git, alone and inside another checkout (whose
# files git would list): one line that says so. Then a checkout.
outer="$scratch/outer checkout"
mkdir -p "$outer/copy/tools"
cp "$tools/style-common.sh" "$tools/jobs.sh" "$outer/copy/tools/"
(cd "$outer" && git init -q . && git add copy)
for copy in "$tree" "$outer/copy"; do
    checkout_status=0
    (cd "$copy" && bash -c 'source tools/style-common.sh; style_require_checkout check-style') >"$scratch/out" 2>&1 ||
        checkout_status=$?
    if [ "$checkout_status" -ne 2 ] || [ "$(wc -l <"$scratch/out")" -ne 1 ] ||
        ! grep -q "^check-style: .* is not a git checkout (no .git)" "$scratch/out"; then
        echo "style_common_test: FAILED a copy without .git in $copy: status $checkout_status, printed:" >&2
        sed 's/^/   | /' "$scratch/out" >&2
        failures=$((failures + 1))
    fi
done

# Progress of clang-tidy: a line per tenth of the units and one for the last.
# total | the counts shown, ';' between them
progress_cases=(
"25|3;6;9;12;15;18;21;24;25"
"10|1;2;3;4;5;6;7;8;9;10"
"3|1;2;3"
"0|"
)
for row in "${progress_cases[@]}"; do
    IFS='|' read -r total expected <<<"$row"
    shown=$( (cd "$tree" && seq 1 "$total" | sed 's/.*/read/' |
        bash -c 'source tools/style-common.sh; style_show_progress "$1" "$SECONDS"' _ "$total") |
        sed -n "s|^check-style: clang-tidy read \([0-9]*\) of $total units ([0-9]* s)\$|\1|p" | paste -sd';')
    if [ "$shown" != "$expected" ]; then
        echo "style_common_test: FAILED progress of $total units: shown '$shown', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
done

# Tracked sources in two folders; the database also names a generated unit
# and one outside the checkout.
(
    cd "$tree"
    mkdir -p xml tests build/demo/generated
    touch xml/reader.h xml/reader.cpp tests/fixture.h tests/reader_test.cpp build/demo/generated/version.cpp
    git init -q . && git add xml tests
)
checkout_status=0
(cd "$tree" && bash -c 'source tools/style-common.sh; style_require_checkout check-style') >"$scratch/out" 2>&1 ||
    checkout_status=$?
if [ "$checkout_status" -ne 0 ] || [ -s "$scratch/out" ]; then
    echo "style_common_test: FAILED a git checkout: status $checkout_status, printed: $(cat "$scratch/out")" >&2
    failures=$((failures + 1))
fi
{
    echo '['
    for unit in "$tree/xml/reader.cpp" "$tree/tests/reader_test.cpp" "$tree/build/demo/generated/version.cpp" \
        /elsewhere/xml/reader.cpp; do
        echo "{ \"directory\": \"$tree/build/demo\","
        echo "  \"command\": \"$scratch/bin/native-g++ -c $unit\","
        echo "  \"file\": \"$unit\""
        echo '},'
    done
    echo ']'
} >"$tree/build/demo/compile_commands.json"
(cd "$tree" && bash -c 'set -euo pipefail; source tools/style-common.sh; style_tidy_units demo' >"$scratch/units" 2>&1) ||
    true
units=$(paste -sd';' "$scratch/units")
if [ "$units" != "tests/reader_test.cpp;xml/reader.cpp" ]; then
    echo "style_common_test: FAILED the tracked units: '$units'" >&2
    failures=$((failures + 1))
fi

filter=$(cd "$tree" && bash -c 'source tools/style-common.sh; style_header_filter')
# header | whether the filter takes it
headers=(
"$tree/xml/reader.h|yes"
"$tree/tests/fixture.h|yes"
"$tree/build/demo/generated/version.h|no"
"/elsewhere/xml/reader.h|no"
)
for row in "${headers[@]}"; do
    IFS='|' read -r header expected <<<"$row"
    taken=no
    if printf '%s\n' "$header" | grep -q -E -e "$filter"; then
        taken=yes
    fi
    if [ "$taken" != "$expected" ]; then
        echo "style_common_test: FAILED the header filter '$filter' takes $header: $taken" >&2
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "style_common_test: passed"
