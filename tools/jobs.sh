# Sourced by the commands of tools/: how many jobs they run at once.
# VEXA_JOBS sets it; by default, every core.

parallel_jobs() {
    echo "${VEXA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# Stops the command unless JOBS is a positive number: 0 or a word would reach
# cmake, ctest or xargs, which read them as "no limit" or fail far from here.
require_positive_jobs() {
    case "$1" in
        '' | *[!0-9]* | 0)
            echo "$0: the jobs must be a positive number, not '$1'" >&2
            exit 2
            ;;
    esac
}
