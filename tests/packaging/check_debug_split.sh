#!/usr/bin/env bash
# Fails unless each binary is stripped of its debug information and points
# with a .gnu_debuglink at the BINARY.debug file beside it, which holds that
# information and whose CRC-32 the link carries (the check a debugger makes
# before it trusts the file).
#   check_debug_split.sh OBJDUMP OBJCOPY BINARY...
set -euo pipefail

objdump=$1
objcopy=$2
shift 2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

section_names() { "$objdump" -h "$1" | awk '$1 ~ /^[0-9]+$/ { print $2 }'; }
# The bytes as hex pairs, one line.
hex() { od -An -v -tx1 | tr -d ' \n'; }

status=0
for binary in "$@"; do
    name=$(basename "$binary")
    debug_file="$binary.debug"
    problems=()
    if section_names "$binary" | grep -q '^\.debug_'; then
        problems+=("still carries debug sections")
    fi
    if [ ! -f "$debug_file" ]; then
        problems+=("has no $name.debug beside it")
    elif ! section_names "$debug_file" | grep -qx '\.debug_info'; then
        problems+=("$name.debug holds no .debug_info")
    fi
    link="$scratch/$name.link"
    "$objcopy" --dump-section ".gnu_debuglink=$link" "$binary" "$scratch/$name.copy" 2>/dev/null || true
    if [ ! -f "$link" ]; then
        problems+=("has no .gnu_debuglink")
    else
        # The link: the file name, NUL, padding to four bytes, then the CRC-32
        # (little-endian); gzip's trailer starts with the same CRC.
        linked_name=$(tr '\0' '\n' <"$link" | head -n 1)
        if [ "$linked_name" != "$name.debug" ]; then
            problems+=("links to '$linked_name' instead of $name.debug")
        elif [ -f "$debug_file" ] &&
             [ "$(tail -c 4 "$link" | hex)" != "$(gzip -c <"$debug_file" | tail -c 8 | head -c 4 | hex)" ]; then
            problems+=("links to a $name.debug of another build (CRC-32 differs)")
        fi
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        echo "$name: stripped, $(stat -c %s "$binary") bytes; $name.debug $(stat -c %s "$debug_file") bytes"
    else
        for problem in "${problems[@]}"; do
            echo "$name $problem" >&2
        done
        status=1
    fi
done
exit $status
