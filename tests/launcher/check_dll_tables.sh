#!/usr/bin/env bash
# Fails when the launcher DLL exports anything but runPlugin and DebugPrint's
# three members under both compilers' names, imports the log and lock
# libraries under other names than those of MAKER_ABI (gnu or msvc), or
# imports anything but system DLLs and those two. The names come from
# tests/launcher/imported_names.sh: GNU_NAMES and MSVC_NAMES.
#   check_dll_tables.sh OBJDUMP LAUNCHER_DLL MAKER_ABI GNU_NAMES MSVC_NAMES
set -euo pipefail

objdump=$1
dll=$2
maker_abi=$3
gnu_names=$4
msvc_names=$5

tables=$("$objdump" -p "$dll")

# The names of CLASS ("-" for free functions) in a names file.
names_of() { awk -v class="$2" '$1 == class { print $2 }' "$1" | sort; }

exports=$(printf '%s\n' "$tables" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)
expected_exports=$({ names_of "$gnu_names" -; names_of "$gnu_names" DebugPrint; names_of "$msvc_names" DebugPrint; } | sort)

# The names imported from one DLL: the hint/name lines under its "DLL Name".
imports_from() {
    printf '%s\n' "$tables" | awk -v dll="$1" '
        /^[[:space:]]*DLL Name:/ { inside = (tolower($3) == tolower(dll)); next }
        inside && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }
        inside && NF == 0 { inside = 0 }' | sort
}

case "$maker_abi" in
    gnu) maker_names=$gnu_names ;;
    msvc) maker_names=$msvc_names ;;
    *) echo "MAKER_ABI is '$maker_abi', not gnu or msvc" >&2; exit 2 ;;
esac

imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' | sort -f)
allowed_imports='^(KERNEL32|ADVAPI32|msvcrt|VexaLog|VexaLock)\.dll$'

status=0
if [ "$exports" != "$expected_exports" ]; then
    echo "exports differ from runPlugin and DebugPrint's members under both compilers' names:" >&2
    diff <(printf '%s\n' "$expected_exports") <(printf '%s\n' "$exports") >&2 || true
    status=1
fi
unexpected=$(printf '%s\n' "$imports" | grep -Eiv "$allowed_imports" || true)
if [ -n "$unexpected" ]; then
    echo "unexpected imports: $unexpected" >&2
    status=1
fi
# The log and lock libraries are the maker's: imported, never linked in,
# under the names of the compiler that built them.
for pair in VexaLog.dll:Log VexaLock.dll:CLock; do
    library=${pair%%:*} class=${pair##*:}
    if ! printf '%s\n' "$imports" | grep -qix "$library"; then
        echo "does not import $library" >&2
        status=1
        continue
    fi
    expected=$(names_of "$maker_names" "$class")
    actual=$(imports_from "$library")
    if [ "$actual" != "$expected" ]; then
        echo "imports from $library differ from $class's members under the $maker_abi names:" >&2
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
        status=1
    fi
done
if [ $status -eq 0 ]; then
    echo "exports: $(echo $exports)"
    echo "imports: $(echo $imports)"
    echo "from VexaLog.dll: $(echo $(imports_from VexaLog.dll))"
    echo "from VexaLock.dll: $(echo $(imports_from VexaLock.dll))"
fi
exit $status
