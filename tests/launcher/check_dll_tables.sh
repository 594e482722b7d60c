#!/usr/bin/env bash
# Fails when the launcher DLL exports anything but its four members, or
# imports anything but system DLLs and the log and lock libraries.
#   check_dll_tables.sh OBJDUMP LAUNCHER_DLL
set -euo pipefail

objdump=$1
dll=$2

tables=$("$objdump" -p "$dll")

exports=$(printf '%s\n' "$tables" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)
expected_exports=$(printf '%s\n' \
    runPlugin \
    _ZN10DebugPrint12setPrintFlagEb \
    _ZNK10DebugPrint12getPrintFlagEv \
    _ZN10DebugPrintaSERKS_ | sort)

imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' | sort -f)
allowed_imports='^(KERNEL32|ADVAPI32|msvcrt|VexaLog|VexaLock)\.dll$'

status=0
if [ "$exports" != "$expected_exports" ]; then
    echo "exports differ from the four members of the interface:" >&2
    diff <(printf '%s\n' "$expected_exports") <(printf '%s\n' "$exports") >&2 || true
    status=1
fi
unexpected=$(printf '%s\n' "$imports" | grep -Eiv "$allowed_imports" || true)
if [ -n "$unexpected" ]; then
    echo "unexpected imports: $unexpected" >&2
    status=1
fi
# The log and lock libraries are the maker's: imported, never linked in.
for library in VexaLog.dll VexaLock.dll; do
    if ! printf '%s\n' "$imports" | grep -qix "$library"; then
        echo "does not import $library" >&2
        status=1
    fi
done
if [ $status -eq 0 ]; then
    echo "exports: $(echo $exports)"
    echo "imports: $(echo $imports)"
fi
exit $status
