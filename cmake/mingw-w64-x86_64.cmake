# Cross toolchain: 64-bit Windows with MinGW-w64, programs run under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VEXA_MINGW_PREFIX x86_64-w64-mingw32)
set(VEXA_WINE_RUNNER wine64-run.sh)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")
