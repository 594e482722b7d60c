#!/usr/bin/env bash
# Fails when the clang-cl stand-ins export other names than clang-cl gives
# the members of the log and lock contracts (MSVC_NAMES, from
# tests/launcher/imported_names.sh), or when a line "GCC's name == MSVC's
# name" of the .def files that bind a MinGW build to them names something
# else on either side or pairs two different members.
#   check_msvc_stand_ins.sh OBJDUMP UNDNAME GNU_NAMES MSVC_NAMES LOG_DLL LOG_DEF LOCK_DLL LOCK_DEF
set -euo pipefail

objdump=$1 undname=$2 gnu_names=$3 msvc_names=$4
status=0

names_of() { awk -v class="$2" '$1 == class { print $2 }' "$1" | sort; }

exports_of() {
    "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort
}

# "Class::member" of a demangled name, which both compilers' forms share.
member_of() { grep -o '[A-Za-z_]*::~\?[A-Za-z_]*(' | head -n 1 | tr -d '('; }

check_library() {
    local class=$1 dll=$2 def=$3
    local expected actual gnu msvc
    expected=$(names_of "$msvc_names" "$class")
    actual=$(exports_of "$dll")
    if [ "$actual" != "$expected" ]; then
        echo "$dll exports other names than clang-cl gives $class's members:" >&2
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
        status=1
    fi
    local bound_gnu="" bound_msvc=""
    while read -r gnu _ msvc; do
        bound_gnu+="$gnu"$'\n'
        bound_msvc+="$msvc"$'\n'
        if [ "$(c++filt "$gnu" | member_of)" != "$("$undname" "$msvc" | member_of)" ]; then
            echo "$def binds $gnu to $msvc, another member" >&2
            status=1
        fi
    done < <(grep ' == ' "$def")
    if [ "$(printf '%s' "$bound_gnu" | sort)" != "$(names_of "$gnu_names" "$class")" ] ||
        [ "$(printf '%s' "$bound_msvc" | sort)" != "$expected" ]; then
        echo "$def does not bind every member of $class, GCC's names to MSVC's, once" >&2
        status=1
    fi
    [ $status -ne 0 ] || echo "$dll: $(echo $actual)"
}

check_library Log "$5" "$6"
check_library CLock "$7" "$8"
exit $status
