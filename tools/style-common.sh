# Sourced by check-style.sh, format.sh and apply-naming.sh: what they check,
# with which tools, over which builds. Expects to run from the repository root.

clang_format=clang-format-14
clang_tidy=clang-tidy-14
clang_apply_replacements=clang-apply-replacements-14

# The sources are those git tracks, so a copy of the tree without its .git
# (an unpacked archive) cannot be checked: says so in one line, where git
# would print a "fatal:" line for every list and clang-tidy would fail on
# an empty one. A checkout that git refuses (another user's) gets git's own
# reason.
style_require_checkout() {
    local command=$1 top
    if [ ! -e .git ]; then
        # A copy inside another checkout would list that checkout's files.
        echo "$command: $PWD is not a git checkout (no .git); the check reads the tracked sources from git, so run it in a clone" >&2
        return 2
    fi
    if ! top=$(git rev-parse --show-toplevel 2>&1); then
        echo "$command: git cannot read the checkout: $(head -n 1 <<<"$top")" >&2
        return 2
    fi
}

# Every tracked header and source is the project's own: nothing third-party
# or generated is kept in the repository (version.h is made in the build).
style_sources() {
    git ls-files -- '*.h' '*.cpp'
}

# The builds whose translation units clang-tidy reads. The native and win32
# builds see the portable code with each scanning path and the Windows code,
# so each of their units is read in both; the fuzz and benchmark builds add
# the units that neither of them compiles. bench-native needs the comparator
# parsers (tools/setup.sh --bench), so it is only read once it is configured.
style_main_builds() {
    echo native
    echo win32
}
style_extra_builds() {
    echo fuzz
    echo bench-win32
    if [ -f build/bench-native/compile_commands.json ]; then
        echo bench-native
    fi
}

# Configures a build, so that its compilation database is that of the
# sources as they are (a configured tree takes about a second); nothing is
# built, as clang-tidy needs only the commands and the configure-time headers.
style_configure() {
    local preset=$1
    mkdir -p build
    cmake --preset "$preset" >"build/style-configure-$preset.log" 2>&1 || {
        echo "style: cmake --preset $preset failed; see build/style-configure-$preset.log" >&2
        return 1
    }
}

# The arguments clang-tidy needs on top of a build's compile commands. For a
# MinGW cross compiler, clang must be told the target, and it does not find
# the Debian MinGW libstdc++ by itself (its folders are named "12-posix"), so
# the compiler's own C++ include folders are given; the rest, the MinGW
# headers and clang's own intrinsics, clang finds.
style_tidy_arguments() {
    local preset=$1 compiler machine folder
    # grep stops at the first command by itself: a head behind the reader
    # would end the pipe early and, once the commands outgrow a pipe's
    # buffer, stop the script on SIGPIPE.
    compiler=$(grep -m 1 -E '^ *"command": "[^ ]+ ' "build/$preset/compile_commands.json" |
        sed 's/^ *"command": "\([^ ]*\) .*/\1/')
    machine=$("$compiler" -dumpmachine)
    case "$machine" in
        *mingw*) ;;
        *) return 0 ;;
    esac
    echo "--extra-arg=--target=$machine"
    echo "--extra-arg=-nostdinc++"
    "$compiler" -E -v -x c++ /dev/null -o /dev/null 2>&1 | sed -n 's/^ \(\/.*\/include\/c++.*\)$/\1/p' |
        while read -r folder; do
            echo "--extra-arg=-isystem$(realpath "$folder")"
        done
}

# The tracked translation units of a build, as paths from the repository root.
style_tidy_units() {
    local preset=$1
    sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "build/$preset/compile_commands.json" | style_from_root |
        sort -u | comm -12 - <(git ls-files -- '*.cpp' | sort)
}

# Lists "preset unit" for every unit clang-tidy reads, configuring the builds
# that are not yet, and writes each build's extra arguments into
# FOLDER/arguments-PRESET.txt.
style_tidy_jobs() {
    local folder=$1 preset
    for preset in $(style_main_builds) $(style_extra_builds); do
        style_configure "$preset"
        style_tidy_arguments "$preset" >"$folder/arguments-$preset.txt"
    done
    for preset in $(style_main_builds); do
        style_tidy_units "$preset" | sed "s|^|$preset |"
    done
    local seen
    seen=$(for preset in $(style_main_builds); do style_tidy_units "$preset"; done | sort -u)
    for preset in $(style_extra_builds); do
        style_tidy_units "$preset" | comm -23 - <(echo "$seen") | sed "s|^|$preset |"
    done
}

# The checkout's path is taken as it is spelled, never as a pattern: read as
# one, a path such as /home/me/c++/vexa matches nothing, and the findings in
# our headers would go unreported.
#
# The standard input, with the checkout's path taken off the lines that
# start with it.
style_from_root() {
    STYLE_ROOT="$PWD/" awk 'index($0, ENVIRON["STYLE_ROOT"]) == 1 { $0 = substr($0, length(ENVIRON["STYLE_ROOT"]) + 1) } 1'
}
# The checkout's path as an extended regular expression that matches only it.
style_root_pattern() {
    printf '%s' "$PWD" | sed 's/[][\\.*^$+?(){}|]/\\&/g'
}

# Our headers: those in the tracked folders, wherever the checkout is; the
# build folders hold only generated ones.
style_header_filter() {
    local folders
    folders=$(git ls-files -- '*.h' | sed -n 's|^\([^/]*\)/.*|\1|p' | sort -u | paste -s -d '|')
    echo "^$(style_root_pattern)/($folders)/"
}

# Reads a line per unit that clang-tidy has read and shows the count after
# every tenth of the TOTAL (and the last), with the seconds since START.
style_show_progress() {
    local total=$1 start=$2 batch count=0 line
    batch=$(((total + 9) / 10))
    [ "$batch" -gt 0 ] || batch=1
    while IFS= read -r line; do
        count=$((count + 1))
        if [ $((count % batch)) -eq 0 ] || [ "$count" -eq "$total" ]; then
            echo "check-style: clang-tidy read $count of $total units ($((SECONDS - start)) s)"
        fi
    done
}

source tools/jobs.sh
style_jobs() {
    local jobs
    jobs=$(parallel_jobs)
    require_positive_jobs "$jobs"
    echo "$jobs"
}
