# Cross toolchain: 32-bit Windows with MinGW-w64, programs run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VEXA_MINGW_PREFIX i686-w64-mingw32)
set(VEXA_WINE_RUNNER wine-run.sh)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")

# SSE2, as MSVC targets by default for x86: the reader's scans take it. Every
# processor that runs a supported Windows has it.
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
