#!/usr/bin/env bash
# Puts the project's own sources in the form tools/check-style.sh checks:
# includes of our headers spelled from the repository root, then the layout
# of .clang-format. Changes files in place; run it on a clean tree and read
# the diff.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/style-common.sh

mapfile -t sources < <(style_sources)

# "name.h" of a header beside the including file becomes "folder/name.h". The
# launcher's public header keeps the include of the header it is installed
# beside.
for file in "${sources[@]}"; do
    [ "$file" = launcher/plugin_launcher.h ] && continue
    folder=$(dirname "$file")
    { grep -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]*"' "$file" || true; } |
        sed -E 's/.*"([^"]*)"/\1/' | while read -r header; do
            if [ -f "$folder/$header" ]; then
                sed -i -E "s|^([[:space:]]*#[[:space:]]*include[[:space:]]*)\"${header//./\\.}\"|\1\"$folder/$header\"|" "$file"
            else
                echo "format: $file includes \"$header\", which is not beside it; left as it is" >&2
            fi
        done
done

"$clang_format" -i "${sources[@]}"
