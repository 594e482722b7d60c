# Sourced by check-style.sh, format.sh and apply-naming.sh: what they check,
# with which tools, over which builds. Expects to run from the repository root.

clang_format=clang-format-14
clang_tidy=clang-tidy-14
clang_apply_replacements=clang-apply-replacements-14

# Every tracked header and source is the project's own: nothing third-party
# or generated is kept in the repository (version.h is made in the build).
style_sources() {
    git ls-files -- '*.h' '*.cpp'
}

# The builds whose translation units clang-tidy reads, as "preset folders",
# folders being the tracked folders whose sources are taken from that build.
# The native and win32 builds see the portable code with each scanning path
# and the Windows code; the fuzz and benchmark builds add their own folders.
# bench-native needs the comparator parsers (tools/setup.sh --bench), so it is
# only read when it has been configured.
style_tidy_builds() {
    echo "native xml launcher host stand-ins tests sample-install"
    echo "win32 xml launcher host stand-ins tests sample-install"
    echo "fuzz fuzz"
    echo "bench-win32 benchmarks"
    if [ -f build/bench-native/compile_commands.json ]; then
        echo "bench-native benchmarks"
    fi
}

# Configures a build if it has no compilation database yet; nothing is built,
# as clang-tidy needs only the commands and the configure-time headers.
style_configure() {
    local preset=$1
    if [ ! -f "build/$preset/compile_commands.json" ]; then
        cmake --preset "$preset" >"build/style-configure-$preset.log" 2>&1 || {
            echo "style: cmake --preset $preset failed; see build/style-configure-$preset.log" >&2
            return 1
        }
    fi
}

# The arguments clang-tidy needs on top of a build's compile commands. For a
# MinGW cross compiler, clang must be told the target, and it does not find
# the Debian MinGW libstdc++ by itself (its folders are named "12-posix"), so
# the compiler's own C++ include folders are given; the rest, the MinGW
# headers and clang's own intrinsics, clang finds.
style_tidy_arguments() {
    local preset=$1 compiler machine folder
    compiler=$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p' "build/$preset/compile_commands.json" | head -n 1)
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

# The translation units of a build that lie in the given tracked folders, as
# paths from the repository root.
style_tidy_units() {
    local preset=$1
    shift
    local pattern
    pattern=$(printf '%s|' "$@")
    sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "build/$preset/compile_commands.json" |
        sed "s|^$PWD/||" | grep -E "^(${pattern%|})/" | sort -u
}

style_jobs() {
    echo "${VEXA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
