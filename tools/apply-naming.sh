#!/usr/bin/env bash
# Renames every identifier that breaks the naming rules of .clang-tidy, with
# clang-tidy's own fixes: the units of each build that tools/check-style.sh
# reads (and of win64, for its own branches) are read with
# readability-identifier-naming alone, and the fixes are applied once, the
# same fix met in several units counting once. Changes files in place; run it
# on a clean tree, then tools/format.sh, and read the diff.
#
# Files that no build compiles (the package consumer project, the docs) are
# not renamed: the names changed are listed, with every place outside the
# builds' units that still spells an old one, for a reviewed edit.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/style-common.sh

if ! command -v "$clang_apply_replacements" >/dev/null; then
    echo "apply-naming: $clang_apply_replacements not found (Debian package clang-tools-14)" >&2
    exit 2
fi

work=build/style-naming
rm -rf "$work"
mkdir -p "$work/fixes"
jobs=$(style_jobs)
mapfile -t sources < <(style_sources)

# A constant named kName becomes Name, not clang-tidy's KName. The names are
# listed, as a name from outside that happens to look so would be renamed too.
grep -h -o -w -E 'k[A-Z][A-Za-z0-9]*' "${sources[@]}" | sort -u >"$work/k-prefixed.txt" || true
if [ -s "$work/k-prefixed.txt" ]; then
    echo "apply-naming: the k prefix dropped from $(tr '\n' ' ' <"$work/k-prefixed.txt")"
    while read -r name; do
        grep -l -w -F "$name" "${sources[@]}" | xargs -r sed -i -E "s/\\b$name\\b/${name#k}/g"
    done <"$work/k-prefixed.txt"
fi

style_tidy_jobs "$work" >"$work/units.txt"
# win64 too, for the code only its build compiles.
style_configure win64
style_tidy_arguments win64 >"$work/arguments-win64.txt"
style_tidy_units win64 | sed "s|^|win64 |" >>"$work/units.txt"
header_filter=$(style_header_filter)

rename_unit() {
    local preset=$1 unit=$2 name
    name="$preset-${unit//\//_}"
    mapfile -t arguments <"$work/arguments-$preset.txt"
    "$clang_tidy" -p "build/$preset" --quiet --checks='-*,readability-identifier-naming' --header-filter="$header_filter" \
        --export-fixes="$work/fixes/$name.yaml" "${arguments[@]}" "$unit" >"$work/fixes/$name.txt" 2>&1 || true
}
export -f rename_unit
export work clang_tidy header_filter
xargs -P "$jobs" -L 1 bash -c 'rename_unit "$@"' _ <"$work/units.txt"

# The names changed, "old new", from the fixes' messages and replacements.
{ cat "$work"/fixes/*.yaml 2>/dev/null || true; } | sed -n -E \
    -e "s/^ *Message: *'invalid case style for .* ''([^']+)'''\$/old \1/p" \
    -e 's/^ *ReplacementText: *(.*)$/new \1/p' |
    awk '$1 == "old" { old = $2; next } $1 == "new" && old != "" { print old, $2; old = "" }' |
    sort -u >"$work/renamed.txt"

"$clang_apply_replacements" "$work/fixes"

# Comments that name a renamed identifier follow it, when the old spelling
# names nothing in code any more. Only names of two words or more: a one-word
# name ("none", "left") is as likely plain English.
sed 's|//.*||' "${sources[@]}" >"$work/code-without-comments.txt"
while read -r old new; do
    case "$old" in *[A-Z]*) ;; *) continue ;; esac
    if grep -q -w -F "$old" "$work/code-without-comments.txt"; then
        continue
    fi
    { grep -l -w -F "$old" "${sources[@]}" || true; } |
        xargs -r sed -i -E ":again; s#(//.*)\\b$old\\b#\\1$new#; t again"
done <"$work/renamed.txt"

# What no build reads and may still spell an old name: sources that no build
# compiles, and qualified names in the docs and the CMake scripts.
mapfile -t unread < <(git ls-files -- '*.cpp' | grep -v -x -F -f <(cut -d' ' -f2 "$work/units.txt") || true)
mapfile -t prose < <(git ls-files -- '*.md' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt')
echo "apply-naming: $(wc -l <"$work/renamed.txt") names renamed (old new: $work/renamed.txt)"
while read -r old new; do
    if [ ${#unread[@]} -gt 0 ]; then
        grep -n -w -F "$old" "${unread[@]}" | sed "s|\$| <- $old is now $new|" || true
    fi
    grep -n -E "::$old\b" "${prose[@]}" | sed "s|\$| <- $old is now $new|" || true
done <"$work/renamed.txt" >"$work/unread-mentions.txt"
if [ -s "$work/unread-mentions.txt" ]; then
    echo "apply-naming: for a reviewed edit, old names where no build reads them:"
    cat "$work/unread-mentions.txt"
fi
