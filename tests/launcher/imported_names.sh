#!/usr/bin/env bash
# Writes into OUTPUT, one a line, the names under which an object compiled by
# COMPILER imports the members that tests/msvc-clients/contract_name_probe.cpp
# calls, as "CLASS NAME" ("Log ?writeMessage@Log@@SAX_JIPBDZZ", "- runPlugin"):
# the names derived from the declarations themselves, not typed by hand.
#   imported_names.sh OUTPUT msvc CLANG_CL TARGET NM SOURCE_DIR   (clang-cl, MSVC mode)
#   imported_names.sh OUTPUT gnu CXX NM SOURCE_DIR                (MinGW's g++)
set -euo pipefail

output=$1
shift
kind=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

case "$kind" in
    msvc)
        clang_cl=$2 target=$3 nm=$4 source_dir=$5
        # clang-cl reads an argument that starts with a slash as an option
        # unless "--" ends them.
        "$clang_cl" --target="$target" /nologo /c "/I$source_dir" "/Fo$scratch/probe.obj" \
            -- "$source_dir/tests/msvc-clients/contract_name_probe.cpp"
        ;;
    gnu)
        cxx=$2 nm=$3 source_dir=$4
        "$cxx" -std=c++17 -c "-I$source_dir" -o "$scratch/probe.obj" "$source_dir/tests/msvc-clients/contract_name_probe.cpp"
        ;;
    *) echo "usage: $0 OUTPUT msvc CLANG_CL TARGET NM SOURCE_DIR | OUTPUT gnu CXX NM SOURCE_DIR" >&2; exit 2 ;;
esac

# Imported members are undefined as __imp_NAME; 32-bit MinGW prefixes every
# symbol with one more underscore, which the DLL's tables do not carry.
"$nm" --undefined-only "$scratch/probe.obj" | awk '{ print $NF }' | sed -n 's/^__imp_//p' |
    sed -e '/^_[_?]/s/^_//' -e '/^_runPlugin$/s/^_//' |
    while read -r name; do
        case "$name" in
            *Log*) echo "Log $name" ;;
            *CLock*) echo "CLock $name" ;;
            *DebugPrint*) echo "DebugPrint $name" ;;
            *) echo "- $name" ;;
        esac
    done | sort >"$scratch/names"
mkdir -p "$(dirname "$output")"
mv "$scratch/names" "$output"
