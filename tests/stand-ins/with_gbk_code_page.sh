#!/usr/bin/env bash
# Runs a command, a Wine runner with its program, in the ANSI code page of a
# Chinese Windows (936, GBK). Wine takes the code page from the Unix locale,
# and names files in that locale's character set, so the locale must exist:
# one the machine lacks is compiled into LOCALE_FOLDER, where glibc finds it
# through LOCPATH.
#   with_gbk_code_page.sh LOCALE_FOLDER COMMAND [ARGS...]
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 LOCALE_FOLDER COMMAND [ARGS...]" >&2; exit 2; }
locales=$1
shift
locale_name=zh_CN.UTF-8

if [ ! -f "$locales/$locale_name/LC_CTYPE" ]; then
    mkdir -p "$locales"
    # Compiled aside and moved in, so that two runs at once never read half a locale.
    partial=$(mktemp -d "$locales/partial.XXXXXX")
    if ! localedef -i zh_CN -f UTF-8 "$partial/$locale_name" >&2; then
        rm -rf "$partial"
        echo "$0: localedef could not compile $locale_name (Debian: the locales package holds its sources)" >&2
        exit 2
    fi
    mv -T "$partial/$locale_name" "$locales/$locale_name" 2>/dev/null || true
    rm -rf "$partial"
fi

export LOCPATH=$locales
export LC_ALL=$locale_name
# The program checks that it got the code page that this run is for.
export VEXA_TEST_ANSI_CODE_PAGE=936
exec "$@"
